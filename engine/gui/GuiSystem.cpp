// The GUI side of the frame: immediate pass bookkeeping, retained UI layout, hit tests and click
// dispatch, and the element draw list (screen elements by z, then canvases by sort order).
#include "engine/gui/GuiSystem.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/core/Entity.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/ScreenText.h"
#include "engine/gui/ScreenTexture.h"
#include "engine/gui/UIButton.h"
#include "engine/gui/UIImage.h"
#include "engine/gui/UIRect.h"
#include "engine/gui/UIRectUpright.h"
#include "engine/gui/UISlider.h"
#include "engine/gui/UIText.h"
#include "engine/input/Input.h"

namespace engine {

namespace {

PointerState pointerFromInput(World& world) {
    PointerState s;
    if (const Input* in = world.service<Input>()) {
        s.down = in->pointerDown();
        s.held = in->pointerHeld();
        s.up = in->pointerUp();
        s.position = in->pointerPosition();
    }
    return s;
}

// The widget kinds are final classes, so a component is one exactly when its ComponentType is
// that class's (what dynamic_cast would say, at the cost of a pointer compare). A subclass of a
// widget kind would be missed here: the static_assert keeps anyone from adding one unnoticed.
template <class T> const ComponentType* widgetType() {
    static_assert(std::is_final_v<T>, "the GUI finds widget components by their exact type");
    return &componentTypeOf<T>();
}

/// First running (enabled, active, live) component of kind T on the entity, or null.
template <class T> T* runningComponent(const Entity& e) {
    const ComponentType* type = widgetType<T>();
    for (Component* c : e.components())
        if (&c->type() == type && c->isRunning()) return static_cast<T*>(c);
    return nullptr;
}

/// The first running component of each widget kind on an entity, in one pass over its
/// components: the same ones runningComponent<T> finds kind by kind.
struct WidgetParts {
    UIRect* rect = nullptr;
    UIImage* image = nullptr;
    UIButton* button = nullptr;
    UISlider* slider = nullptr;
    UIText* text = nullptr;
};

WidgetParts runningParts(const Entity& e) {
    struct Types {
        const ComponentType *rect, *image, *button, *slider, *text;
    };
    static const Types k{widgetType<UIRect>(), widgetType<UIImage>(), widgetType<UIButton>(), widgetType<UISlider>(),
                         widgetType<UIText>()};
    WidgetParts w;
    for (Component* c : e.components()) {
        const ComponentType* t = &c->type();
        if (t == k.rect) {
            if (!w.rect && c->isRunning()) w.rect = static_cast<UIRect*>(c);
        } else if (t == k.image) {
            if (!w.image && c->isRunning()) w.image = static_cast<UIImage*>(c);
        } else if (t == k.button) {
            if (!w.button && c->isRunning()) w.button = static_cast<UIButton*>(c);
        } else if (t == k.slider) {
            if (!w.slider && c->isRunning()) w.slider = static_cast<UISlider*>(c);
        } else if (t == k.text) {
            if (!w.text && c->isRunning()) w.text = static_cast<UIText*>(c);
        }
    }
    return w;
}

bool containsUp(const Rect& r, glm::vec2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

/// y-up screen rectangle to the draw list's y-down one.
Rect toTopLeft(const Rect& r, float screenHeight) {
    return Rect{r.x, screenHeight - (r.y + r.height), r.width, r.height};
}

bool hasCanvasAncestor(const Entity& e) {
    for (Entity* p = e.parent(); p; p = p->parent())
        if (runningComponent<Canvas>(*p)) return true;
    return false;
}

// What an entity does with a tap on its rectangle.
enum class TapRole { None, Bubble, Take };

TapRole tapRole(const WidgetParts& w) {
    if (w.button || w.slider) return TapRole::Take;
    if (w.image && w.image->raycastTarget) return TapRole::Take;
    // Text passes the tap to the button it labels.
    if (w.text && w.text->raycastTarget) return TapRole::Bubble;
    return TapRole::None;
}

TapRole tapRole(const Entity& e) { return tapRole(runningParts(e)); }

// Reference pixels to screen pixels for a canvas laid out in the UI area.
float canvasScale(const Canvas& canvas, const Rect& area) {
    const glm::vec2 ref = canvas.referenceResolution;
    // Upright, controls are as large as on the same phone turned to landscape: the scale follows
    // the short side, and the upright layout (UIRectUpright) keeps the widgets inside the width.
    const float w = isUpright(area) ? area.height : area.width, h = isUpright(area) ? area.width : area.height;
    float scale = canvas.scaleFor(w, h);
    if (canvas.fitInside && ref.x > 0 && ref.y > 0) scale = std::min({scale, w / ref.x, h / ref.y});
    return scale;
}

} // namespace

GuiSystem::GuiSystem(World& world) : m_world(world) {
    m_pointerSource = &pointerFromInput;
    world.addSystem(this);
    world.setService<GuiSystem>(this);
    world.setService<Gui>(&m_gui);
}

GuiSystem::~GuiSystem() {
    m_world.removeSystem(this);
    if (m_world.service<GuiSystem>() == this) m_world.setService<GuiSystem>(nullptr);
    if (m_world.service<Gui>() == &m_gui) m_world.setService<Gui>(nullptr);
}

Screen GuiSystem::currentScreen() const { return screenOf(m_world); }

void GuiSystem::phase(Phase p) {
    switch (p) {
    case Phase::FrameBegin: {
        Screen s = currentScreen();
        m_gui.beginFrame(float(s.width), float(s.height));
        break;
    }
    case Phase::BeforeUpdate:
        layoutCanvases();
        dispatchClicks();
        break;
    case Phase::Gui:
        m_gui.endFrame();
        layoutCanvases();
        drawElements();
        break;
    default: break;
    }
}

void GuiSystem::entityDestroyed(Entity&) {}

void GuiSystem::layoutCanvases() {
    // Controls are laid out in the UI area: the screen, or a landscape band of a portrait one.
    const Rect area = uiArea(currentScreen());
    m_canvases.clear();
    for (Component* c : m_world.componentsOf(componentTypeOf<Canvas>())) {
        if (!c || c->isDestroyed() || !c->isRunning()) continue;
        if (hasCanvasAncestor(c->entity())) continue; // laid out as part of the outer canvas
        m_canvases.push_back(static_cast<Canvas*>(c));
    }
    // Insertion sort: stable, allocation-free, and the list is short.
    for (size_t i = 1; i < m_canvases.size(); ++i) {
        Canvas* c = m_canvases[i];
        size_t j = i;
        while (j > 0 && m_canvases[j - 1]->sortOrder > c->sortOrder) {
            m_canvases[j] = m_canvases[j - 1];
            --j;
        }
        m_canvases[j] = c;
    }
    // Pre-order over the widgets: later entries are drawn later and so lie on top.
    m_hitOrder.clear();
    for (Canvas* canvas : m_canvases) {
        const float scale = canvasScale(*canvas, area);
        struct Walker {
            std::vector<Widget>& out;
            float scale;
            bool upright;
            void walk(Entity& e, const Rect& parent) {
                Rect mine = parent;
                WidgetParts w = runningParts(e);
                if (UIRect* r = w.rect) {
                    const UIRectUpright* u = upright ? runningComponent<UIRectUpright>(e) : nullptr;
                    if (u)
                        r->layoutAs(parent, scale, u->anchorMin, u->anchorMax, u->pivot, u->position, u->size);
                    else
                        r->layout(parent, scale);
                    mine = r->screenRect();
                    out.push_back(Widget{&e, r, w.image, w.button, w.slider, w.text});
                }
                for (Entity* child : e.children())
                    if (child->activeInHierarchy() && child->isLive()) walk(*child, mine);
            }
        } walker{m_hitOrder, scale, isUpright(area)};
        Entity& root = canvas->entity();
        for (Entity* child : root.children())
            if (child->activeInHierarchy() && child->isLive()) walker.walk(*child, area);
        m_hitOrder.push_back(Widget{}); // canvas boundary
    }
}

Entity* GuiSystem::topmostTapTaker(glm::vec2 point) {
    const float minTap = minTapSize(currentScreen());
    for (size_t i = m_hitOrder.size(); i-- > 0;) {
        Entity* e = m_hitOrder[i].entity;
        if (!e) continue;
        UIRect* r = runningComponent<UIRect>(*e);
        if (!r) continue;
        // A button or slider takes taps over at least 48 dp, centred on what it draws.
        const Widget& w = m_hitOrder[i];
        const bool control = (w.button && w.button->interactable) || (w.slider && w.slider->interactable);
        if (!containsUp(control ? tapTarget(r->screenRect(), minTap) : r->screenRect(), point)) continue;
        if (tapRole(*e) != TapRole::None) return e;
    }
    return nullptr;
}

UIButton* GuiSystem::buttonAt(glm::vec2 point) {
    Entity* e = topmostTapTaker(point);
    if (!e) return nullptr;
    if (tapRole(*e) == TapRole::Take) {
        UIButton* b = runningComponent<UIButton>(*e);
        return b && b->interactable ? b : nullptr;
    }
    // A label: the tap goes to the nearest button above it, unless something else takes it first.
    for (Entity* p = e->parent(); p; p = p->parent()) {
        if (runningComponent<Canvas>(*p)) break;
        if (UIButton* b = runningComponent<UIButton>(*p)) return b->interactable ? b : nullptr;
        if (tapRole(*p) == TapRole::Take) return nullptr;
    }
    return nullptr;
}

// A button a tap on its centre would click: running, interactable, not covered by a panel.
bool GuiSystem::focusable(UIButton& b) {
    if (b.isDestroyed() || !b.isRunning() || !b.interactable) return false;
    UIRect* r = runningComponent<UIRect>(b.entity());
    if (!r || r->screenRect().width <= 0 || r->screenRect().height <= 0) return false;
    // The centre, or another point well inside it: a pointer hand drawn over a button's centre
    // does not hide the button.
    const Rect& sr = r->screenRect();
    constexpr float kAt[][2] = {{0.5f, 0.5f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.25f}};
    for (const auto& at : kAt)
        if (buttonAt({sr.x + sr.width * at[0], sr.y + sr.height * at[1]}) == &b) return true;
    return false;
}

// A screen texture button shown now and not under a retained widget that would take its tap.
bool GuiSystem::focusable(ScreenTexture& t) {
    if (!t.padButton || t.isDestroyed() || !t.isRunning() || t.color.a <= 0) return false;
    const Rect r = t.screenRect();
    if (r.width <= 0 || r.height <= 0) return false;
    return !uiTakesTapAt({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
}

// A slider a drag on its centre would move.
bool GuiSystem::focusable(UISlider& s) {
    if (s.isDestroyed() || !s.isRunning() || !s.interactable) return false;
    UIRect* r = runningComponent<UIRect>(s.entity());
    if (!r || r->screenRect().width <= 0 || r->screenRect().height <= 0) return false;
    const Rect& sr = r->screenRect();
    return topmostTapTaker({sr.x + sr.width * 0.5f, sr.y + sr.height * 0.5f}) == &s.entity();
}

// Every target the focus can move to now: retained buttons and sliders in draw order, then
// screen textures.
void GuiSystem::collectFocusTargets() {
    m_targets.clear();
    for (const Widget& wd : m_hitOrder) {
        if (!wd.entity) continue;
        UIButton* b = runningComponent<UIButton>(*wd.entity);
        if (b && focusable(*b))
            m_targets.push_back({b, nullptr, nullptr, runningComponent<UIRect>(b->entity())->screenRect()});
        UISlider* sl = b ? nullptr : runningComponent<UISlider>(*wd.entity);
        if (sl && focusable(*sl))
            m_targets.push_back({nullptr, nullptr, sl, runningComponent<UIRect>(sl->entity())->screenRect()});
    }
    for (Component* c : m_world.componentsOf(componentTypeOf<ScreenTexture>())) {
        if (!c || c->isDestroyed() || !c->isRunning()) continue;
        auto* t = static_cast<ScreenTexture*>(c);
        if (focusable(*t)) m_targets.push_back({nullptr, t, nullptr, t->screenRect()});
    }
}

// The focused target among those collected last, or null.
const GuiSystem::FocusTarget* GuiSystem::focusedTarget() {
    UIButton* b = m_focused.get();
    ScreenTexture* t = m_focusedTexture.get();
    UISlider* sl = m_focusedSlider.get();
    if (!b && !t && !sl) return nullptr;
    for (const FocusTarget& f : m_targets)
        if ((b && f.button == b) || (t && f.texture == t) || (sl && f.slider == sl)) return &f;
    return nullptr;
}

UIButton* GuiSystem::focusedButton() {
    UIButton* f = m_focused.get();
    return f && focusable(*f) ? f : nullptr;
}

bool GuiSystem::padPressed(const ScreenTexture& t) const { return m_padPressed.get() == &t; }

ScreenTexture* GuiSystem::focusedTexture() {
    ScreenTexture* t = m_focusedTexture.get();
    return t && focusable(*t) ? t : nullptr;
}

void GuiSystem::preferFocus(ScreenTexture& t) { m_preferred = &t; }

// The preferred target when it can be pressed now, else the top-left one, or null.
const GuiSystem::FocusTarget* GuiSystem::firstFocusable() {
    const FocusTarget* best = nullptr;
    float bestScore = 0;
    for (const FocusTarget& f : m_targets) {
        if (f.texture && f.texture == m_preferred.get()) return &f;
        const Rect& r = f.rect;
        float score = (r.x + r.width * 0.5f) - (r.y + r.height * 0.5f) * 4.0f; // rows first, then left
        if (!best || score < bestScore) {
            best = &f;
            bestScore = score;
        }
    }
    return best;
}

void GuiSystem::navigateFocus() {
    m_padPressed = nullptr;
    const Input* in = m_world.service<Input>();
    if (!in || !m_padNavigation) return;
    collectFocusTargets();
    auto focus = [this](const FocusTarget* f) {
        m_focused = f ? f->button : nullptr;
        m_focusedTexture = f ? f->texture : nullptr;
        m_focusedSlider = f ? f->slider : nullptr;
    };
    const FocusTarget* current = focusedTarget();
    // Once the pad is in use, a focus whose button went away (a panel closed) moves to the
    // top-left button of what is shown now.
    if (!current && m_padInUse) {
        current = firstFocusable();
        focus(current);
    }
    glm::vec2 dir{0.0f};
    if (in->getPadButtonDown(PadButton::DpadLeft) || in->getStickDown(StickDirection::Left))
        dir = {-1, 0};
    else if (in->getPadButtonDown(PadButton::DpadRight) || in->getStickDown(StickDirection::Right))
        dir = {1, 0};
    else if (in->getPadButtonDown(PadButton::DpadUp) || in->getStickDown(StickDirection::Up))
        dir = {0, 1};
    else if (in->getPadButtonDown(PadButton::DpadDown) || in->getStickDown(StickDirection::Down))
        dir = {0, -1};
    const bool press = in->getPadButtonDown(PadButton::South);
    if (dir == glm::vec2(0.0f) && !press) return;
    m_padInUse = true;
    if (!current) { // the first press only shows the focus
        focus(firstFocusable());
        return;
    }
    if (UISlider* sl = current->slider; sl && dir.y == 0 && !press) {
        // Left and right move the focused slider a tenth of its range (to the nearest tenth); up
        // and down leave it.
        const float step = std::round(sl->normalizedValue() * 10.0f) + dir.x;
        sl->setValue(sl->minValue + step * 0.1f * (sl->maxValue - sl->minValue));
        return;
    }
    if (press) {
        if (UIButton* b = current->button) {
            b->click();
        } else if (ScreenTexture* t = current->texture) {
            m_padPressed = t;
            m_world.events().emit("click ", t->entity().name());
        }
        return;
    }
    // The nearest target in that direction, straight lines preferred over diagonals.
    auto centre = [](const Rect& r) { return glm::vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f); };
    const glm::vec2 from = centre(current->rect);
    const FocusTarget* best = nullptr;
    float bestScore = 0;
    for (const FocusTarget& f : m_targets) {
        if (&f == current) continue;
        glm::vec2 d = centre(f.rect) - from;
        float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1.0f) continue;
        float score = along + std::abs(d.x * dir.y - d.y * dir.x) * 2.0f;
        if (!best || score < bestScore) {
            best = &f;
            bestScore = score;
        }
    }
    if (best) focus(best);
}

void GuiSystem::drawFocus(float w, float h) {
    if (!m_padNavigation) return;
    Rect up;
    if (UIButton* f = focusedButton())
        up = runningComponent<UIRect>(f->entity())->screenRect();
    else if (ScreenTexture* t = focusedTexture())
        up = t->screenRect();
    else if (UISlider* sl = m_focusedSlider.get(); sl && focusable(*sl))
        up = runningComponent<UIRect>(sl->entity())->screenRect();
    else
        return;
    const Rect r = toTopLeft(up, h);
    const float t = std::max(3.0f, h * 0.006f);
    DrawCommand cmd;
    cmd.kind = DrawKind::Texture;
    cmd.clip = Rect{0, 0, w, h};
    // A dark line against the element and a yellow one outside it: the ring stands out on dark
    // panels, light buttons and a yellow slider alike.
    auto ring = [&](float inset, float width, Color c) {
        const Rect o{r.x - inset - width, r.y - inset - width, r.width + 2 * (inset + width),
                     r.height + 2 * (inset + width)};
        cmd.color = c;
        const Rect sides[] = {{o.x, o.y, o.width, width},
                              {o.x, o.y + o.height - width, o.width, width},
                              {o.x, o.y + width, width, o.height - 2 * width},
                              {o.x + o.width - width, o.y + width, width, o.height - 2 * width}};
        for (const Rect& side : sides) {
            cmd.rect = side;
            m_elements.add(cmd);
        }
    };
    ring(0, std::round(t * 0.6f), Color{0.02f, 0.03f, 0.08f, 1.0f});
    ring(std::round(t * 0.6f), t, Color{1.0f, 0.85f, 0.1f, 1.0f});
}

void GuiSystem::dispatchClicks() {
    navigateFocus();
    PointerState ptr = m_pointerSource ? m_pointerSource(m_world) : PointerState{};
    if (ptr.down) {
        if (UIButton* old = m_pressedButton.get()) old->m_pressed = false;
        m_pressedButton = nullptr;
        m_dragSlider = nullptr;
        UIButton* b = buttonAt(ptr.position);
        if (b) {
            m_pressedButton = b;
            b->m_pressed = true;
        } else if (Entity* e = topmostTapTaker(ptr.position)) {
            if (UISlider* s = runningComponent<UISlider>(*e); s && s->interactable) m_dragSlider = s;
        }
    }
    if (UISlider* s = m_dragSlider.get(); s && (ptr.held || ptr.down || ptr.up)) {
        if (UIRect* r = runningComponent<UIRect>(s->entity()); r && r->screenRect().width > 0) {
            const Rect& rr = r->screenRect();
            float t = std::clamp((ptr.position.x - rr.x) / rr.width, 0.0f, 1.0f);
            s->setValue(s->minValue + t * (s->maxValue - s->minValue));
        }
    }
    if (UIButton* b = m_pressedButton.get()) b->m_pressed = ptr.held && !ptr.up && buttonAt(ptr.position) == b;
    if (ptr.up) {
        UIButton* pressed = m_pressedButton.get();
        m_pressedButton = nullptr;
        m_dragSlider = nullptr;
        if (pressed) {
            pressed->m_pressed = false;
            if (buttonAt(ptr.position) == pressed && pressed->isRunning()) pressed->click();
        }
    }
}

bool GuiSystem::findClickTarget(std::string_view name, glm::vec2& centre) {
    layoutCanvases();
    auto centreOf = [](const Rect& r) { return glm::vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f); };
    // Buttons first (topmost first), then any laid-out widget of that name.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = m_hitOrder.size(); i-- > 0;) {
            Entity* e = m_hitOrder[i].entity;
            if (!e || e->name() != name) continue;
            if (pass == 0 && !runningComponent<UIButton>(*e)) continue;
            centre = centreOf(runningComponent<UIRect>(*e)->screenRect());
            return true;
        }
    }
    for (Component* c : m_world.componentsOf(componentTypeOf<ScreenTexture>())) {
        if (!c || c->isDestroyed() || !c->isRunning()) continue;
        auto* t = static_cast<ScreenTexture*>(c);
        if (t->entity().name() != name && t->clickName != name) continue;
        centre = centreOf(t->screenRect());
        return true;
    }
    return false;
}

void GuiSystem::drawElements() {
    m_elements.clear();
    const Screen s = currentScreen();
    const float w = float(s.width), h = float(s.height);
    const Rect screen{0, 0, w, h};
    collectScreenItems();
    for (const Item& it : m_items) {
        if (it.kind == 0)
            drawScreenTexture(*static_cast<ScreenTexture*>(it.c), screen);
        else
            drawScreenText(*static_cast<ScreenText*>(it.c), screen);
    }
    drawWidgets(s);
    drawFocus(w, h);
}

void GuiSystem::collectScreenItems() {
    // Screen elements, ordered by z (ties: creation order, textures before texts).
    m_items.clear();
    for (Component* c : m_world.componentsOf(componentTypeOf<ScreenTexture>()))
        if (c && !c->isDestroyed() && c->isRunning())
            m_items.push_back({c->transform().localPosition().z, c->entity().creationOrder(), 0, c});
    for (Component* c : m_world.componentsOf(componentTypeOf<ScreenText>()))
        if (c && !c->isDestroyed() && c->isRunning())
            m_items.push_back({c->transform().localPosition().z, c->entity().creationOrder(), 1, c});
    std::sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
        if (a.z != b.z) return a.z < b.z;
        if (a.order != b.order) return a.order < b.order;
        return a.kind < b.kind;
    });
}

void GuiSystem::drawScreenTexture(const ScreenTexture& t, const Rect& screen) {
    DrawCommand cmd;
    cmd.clip = screen;
    cmd.kind = DrawKind::Texture;
    cmd.rect = toTopLeft(t.screenRect(), screen.height);
    cmd.texture = t.texture;
    // 0.5 grey is neutral: the renderer clamps texel x multiplier.
    cmd.color = Color{std::max(0.0f, t.color.r * 2), std::max(0.0f, t.color.g * 2), std::max(0.0f, t.color.b * 2),
                      std::clamp(t.color.a * 2, 0.0f, 1.0f)};
    if (cmd.color.a <= 0 || isEmpty(cmd.visible())) return;
    m_elements.add(cmd);
}

void GuiSystem::drawScreenText(const ScreenText& t, const Rect& screen) {
    if (t.text.empty()) return;
    glm::vec2 p = t.screenPoint();
    DrawCommand cmd;
    cmd.clip = screen;
    cmd.kind = DrawKind::Label;
    cmd.rect = Rect{p.x, screen.height - p.y, 0, 0};
    cmd.color = t.color;
    cmd.fontSize = float(t.fontSize > 0 ? t.fontSize : ScreenText::kDefaultFontSize);
    cmd.alignment = t.alignment;
    m_elements.add(cmd, t.text);
}

void GuiSystem::drawWidgets(const Screen& s) {
    // Retained widgets, canvas by canvas, in pre-order.
    const Rect screen{0, 0, float(s.width), float(s.height)};
    const Rect area = uiArea(s);
    size_t ci = 0;
    float scale = m_canvases.empty() ? 1.0f : canvasScale(*m_canvases[0], area);
    // The components were found by the layout just before (Phase::Gui runs layoutCanvases and
    // then this, with no game code in between), so they are the running ones of this moment.
    for (const Widget& wd : m_hitOrder) {
        if (!wd.entity) {
            ++ci;
            if (ci < m_canvases.size()) scale = canvasScale(*m_canvases[ci], area);
            continue;
        }
        drawWidget(wd, screen, area, scale);
    }
}

void GuiSystem::drawWidget(const Widget& wd, const Rect& screen, const Rect& area, float scale) {
    const Rect r = toTopLeft(wd.rect->screenRect(), screen.height);
    DrawCommand cmd;
    cmd.clip = screen;
    cmd.rect = r;
    if (UIImage* img = wd.image) {
        // An image over the whole UI area (a panel's dim) covers the letterbox bands too.
        if (wd.rect->screenRect() == area) cmd.rect = screen;
        cmd.kind = DrawKind::Texture;
        cmd.texture = img->texture;
        cmd.color = img->color;
        if (UIButton* b = wd.button; b && b->isPressed()) {
            cmd.color.r *= b->pressedColor.r;
            cmd.color.g *= b->pressedColor.g;
            cmd.color.b *= b->pressedColor.b;
            cmd.color.a *= b->pressedColor.a;
        }
        if (cmd.color.a > 0 && !isEmpty(cmd.visible())) m_elements.add(cmd);
    }
    if (UISlider* sl = wd.slider) {
        cmd.kind = DrawKind::Texture;
        cmd.texture = TextureRef{};
        cmd.color = sl->backgroundColor;
        m_elements.add(cmd);
        cmd.rect.width = r.width * sl->normalizedValue();
        cmd.texture = sl->fillTexture;
        cmd.color = sl->fillColor;
        if (cmd.rect.width > 0) m_elements.add(cmd);
    }
    if (UIText* t = wd.text; t && !t->text.empty()) {
        cmd.kind = DrawKind::Label;
        cmd.rect = r;
        cmd.texture = TextureRef{};
        cmd.color = t->color;
        int32_t size = t->fontSize;
        if (isUpright(area))
            if (const UIRectUpright* u = runningComponent<UIRectUpright>(*wd.entity); u && u->fontSize > 0)
                size = u->fontSize;
        cmd.fontSize = float(size) * scale;
        cmd.alignment = t->alignment;
        m_elements.add(cmd, t->text);
    }
}

} // namespace engine
