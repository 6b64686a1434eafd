// Button bindings: resolved against registered component types and their operations.
#include "engine/gui/UIButton.h"

#include "engine/audio/Audio.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/gui/Canvas.h"

namespace engine {

// Turns the component and operation names stored in each onClick binding into a live component and
// operation, then calls them on a click. resolveUiBindings does this ahead of time for whole
// entity trees and stops at the first failure; click checks each cached result again and resolves
// it anew when stale, so a button works without the earlier pass.
ENGINE_REGISTER_COMPONENT(UIButton);

namespace {

bool resolveOne(UIBinding& b, const std::string& buttonName, size_t index, std::string& error) {
    std::string where = "button '" + buttonName + "': onClick[" + std::to_string(index) + "]: ";
    // Clearing the old result first means a failed attempt leaves the binding unresolved, so
    // stillResolved rejects it.
    b.resolvedComponent.reset();
    b.resolvedOperation = nullptr;
    Entity* target = b.target.get();
    if (!target) {
        error = where + "no target entity (expected the entity carrying '" + b.component + "')";
        return false;
    }
    const ComponentType* type = ComponentRegistry::get().find(b.component);
    if (!type) {
        error = where + "unknown component type '" + b.component + "'";
        return false;
    }
    const Operation* op = type->findOperation(b.operation);
    if (!op) {
        error = where + "component '" + b.component + "' has no operation '" + b.operation + "'";
        return false;
    }
    for (Component* c : target->components()) {
        if (c->isDestroyed()) continue;
        // Accepts the exact type or whatever the type's optional isInstance test admits; the first
        // match in component order that is not destroyed is bound.
        if (&c->type() == type || (type->isInstance && type->isInstance(c))) {
            b.resolvedComponent = c;
            b.resolvedOperation = op;
            return true;
        }
    }
    error = where + "entity '" + target->name() + "' has no component '" + b.component + "'";
    return false;
}

bool stillResolved(const UIBinding& b) {
    Component* c = b.resolvedComponent.get();
    // A clone copies the resolution of its source; it holds only while it names the same target.
    return c && b.resolvedOperation && !c->isDestroyed() && &c->entity() == b.target.get();
}

void resolveTree(Entity& e, std::string& error, bool& ok) {
    for (Component* c : e.components()) {
        if (!ok) return;
        if (auto* button = dynamic_cast<UIButton*>(c)) ok = button->resolveBindings(error);
    }
    for (Entity* child : e.children()) {
        if (!ok) return;
        resolveTree(*child, error, ok);
    }
}

} // namespace

void UIButton::playClickSound() {
    for (const Entity* e = &entity(); e; e = e->parent()) {
        const Canvas* canvas = e->getComponent<Canvas>();
        // The nearest Canvas going up from the button's own entity decides alone: if it has no
        // clickSound, the walk still ends and nothing plays.
        if (!canvas) continue;
        if (canvas->clickSound)
            if (Audio* audio = world().service<Audio>())
                audio->playClipAtPoint(canvas->clickSound, transform().position());
        return;
    }
}

bool UIButton::resolveBindings(std::string& error) {
    for (size_t i = 0; i < onClick.size(); ++i)
        if (!resolveOne(onClick[i], entity().name(), i, error)) return false;
    return true;
}

void UIButton::click() {
    world().events().emit("click ", entity().name());
    playClickSound();
    // Index loop: an operation may change this button (a scene load, a clone) while it runs.
    for (size_t i = 0; i < onClick.size(); ++i) {
        // Fetched anew on each pass, because an operation that changes onClick can invalidate the
        // reference from the previous one.
        UIBinding& b = onClick[i];
        if (!stillResolved(b)) {
            std::string error;
            if (!resolveOne(b, entity().name(), i, error)) {
                // A binding that fails here is logged and skipped so later ones still run, whereas
                // resolveBindings stops at the first failure.
                logDiag(error);
                continue;
            }
        }
        b.resolvedOperation->call(*b.resolvedComponent.get());
        // The operation may have destroyed this button; its remaining bindings are then dropped.
        if (isDestroyed()) return;
    }
}

bool resolveUiBindings(const std::vector<Entity*>& roots, std::string& error) {
    bool ok = true;
    for (Entity* root : roots) {
        if (root) resolveTree(*root, error, ok);
        if (!ok) return false;
    }
    return true;
}

} // namespace engine
