// A retained UI button: a click (press and release over it while it is the topmost tap-taking
// widget) calls the bound no-argument operations of components, in list order.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace engine {

/// One onClick binding: an operation of a component type on a target entity.
struct UIBinding {
    /// Entity carrying the component.
    Ref<Entity> target;
    /// Registered component type name, e.g. "gameplay".
    std::string component;
    /// Operation name, e.g. "resume".
    std::string operation;

    void visit(FieldVisitor& v) {
        field(v, "target", target);
        field(v, "component", component);
        field(v, "operation", operation);
    }

    // Resolved by UIButton::resolveBindings.
    Ref<Component> resolvedComponent;
    const Operation* resolvedOperation = nullptr;
};

// final: GuiSystem finds widget components by their exact component type.
class UIButton final : public Component {
public:
    /// Operations called on a click.
    std::vector<UIBinding> onClick;
    /// A button that is not interactable still takes taps (shields) but never clicks.
    bool interactable = true;
    /// Tint of the button's image while pressed.
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};

    void visit(FieldVisitor& v) override {
        field(v, "onClick", onClick);
        field(v, "interactable", interactable);
        field(v, "pressedColor", pressedColor);
    }

    /// Resolves every binding; on failure writes one line naming button, binding and problem.
    bool resolveBindings(std::string& error);
    /// Calls the bound operations (resolving first if needed); records "click NAME".
    void click();
    /// Held down by the pointer right now (for the pressed tint).
    bool isPressed() const { return m_pressed; }

private:
    /// The click sound of the canvas this button is on, if it has one.
    void playClickSound();

    friend class GuiSystem;
    bool m_pressed = false;
};

/// Resolves the bindings of every button in the trees under the given roots (staged or live).
/// Returns false with one line on the first binding that does not resolve.
bool resolveUiBindings(const std::vector<Entity*>& roots, std::string& error);

} // namespace engine
