// Cloning: copies of templates and entity trees, with references inside the tree pointing at the copy.
#include <unordered_map>

#include "engine/core/World.h"

namespace engine {

namespace {
// Rewrites handles that point inside the copied tree so they point at the copy.
class RemapVisitor final : public WalkingVisitor {
public:
    // The map is held by reference, so it must outlive the visitor; copyTree keeps both as locals.
    explicit RemapVisitor(const std::unordered_map<const Object*, Object*>& map) : m_map(map) {}
    void visitRef(const char*, RefBase& ref, const RefTarget&) override {
        Object* o = ref.object();
        if (!o) return;
        auto it = m_map.find(o);
        // An object missing from the map lies outside the tree or was skipped by the copy, and its
        // handle keeps pointing at the original.
        if (it != m_map.end()) ref.set(it->second);
    }

private:
    const std::unordered_map<const Object*, Object*>& m_map;
};

} // namespace

// Works in two passes: copyOne recursively duplicates entities and components while recording
// original-to-copy pairs, then the visitor rewrites the copied references. The returned root has
// no parent; attachCopy links it.
Entity* World::copyTree(const Entity& source) {
    std::unordered_map<const Object*, Object*> map;
    std::vector<Component*> newComps;
    // Copy the tree detached: no hooks run until every reference is remapped.
    auto copyOne = [&](auto& self, const Entity& src, Entity* dstParent) -> Entity* {
        Entity* e = newEntity(src.m_name, dstParent);
        e->m_tag = src.m_tag;
        e->m_activeSelf = src.m_activeSelf;
        // Derived from the copied parent, not from the source's own hierarchy state: an active
        // child under an inactive parent becomes inactive here, and the root counts as having an
        // active parent.
        e->m_activeInHierarchy = src.m_activeSelf && (dstParent ? dstParent->m_activeInHierarchy : true);
        e->m_isTemplate = false;
        e->m_transform.m_localPosition = src.m_transform.m_localPosition;
        e->m_transform.m_localRotation = src.m_transform.m_localRotation;
        e->m_transform.m_localScale = src.m_transform.m_localScale;
        e->m_transform.m_localEuler = src.m_transform.m_localEuler;
        e->m_transform.m_localEulerValid = src.m_transform.m_localEulerValid;
        map[&src] = e;
        for (Component* c : src.m_componentPtrs) {
            if (c->m_destroyed || !c->m_type->copy) continue;
            std::unique_ptr<Component> copy = c->m_type->copy(*c);
            copy->m_type = c->m_type;
            copy->m_entity = e;
            copy->m_creationOrder = m_nextOrder++;
            map[c] = copy.get();
            newComps.push_back(copy.get());
            e->m_componentPtrs.push_back(copy.get());
            // The raw pointers above are taken first, because this move leaves copy empty.
            e->m_components.push_back(std::move(copy));
        }
        for (Entity* ch : src.m_children) self(self, *ch, e);
        return e;
    };
    Entity* root = copyOne(copyOne, source, nullptr);
    RemapVisitor remap(map);
    // Runs after the whole tree exists, since a component may refer to a sibling or child copied
    // later than itself.
    for (Component* c : newComps) c->visit(remap);
    return root;
}

void World::attachCopy(Entity* root, Entity* parent) {
    root->m_transform.touch();
    if (!parent) return;
    root->m_parent = parent;
    parent->m_children.push_back(root);
    // copyTree computed this without a parent, so an active root under an inactive parent must
    // become inactive, and its descendants follow.
    root->m_activeInHierarchy = root->m_activeSelf && parent->m_activeInHierarchy;
    for (Entity* ch : root->m_children) ch->updateActiveInHierarchy(root->m_activeInHierarchy, false);
}

Entity* World::clone(const Entity& source, const glm::vec3& position, const glm::quat& rotation, Entity* parent) {
    Entity* root = copyTree(source);
    root->m_transform.setLocalPosition(position);
    root->m_transform.setLocalRotation(rotation);
    if (rotation == glm::quat(1, 0, 0, 0)) {
        root->m_transform.m_localEuler = glm::vec3(0);
        root->m_transform.m_localEulerValid = true;
    }
    attachCopy(root, parent);
    if (parent && !parent->isLive()) return root; // copied into a staged or template tree
    // Make it live: registered first, then its onCreate/onEnable run in creation order.
    m_staged.push_back(root);
    adoptStaged({root});
    return root;
}

Entity* World::cloneStaged(const Entity& source, Entity* parent) {
    Entity* root = copyTree(source);
    attachCopy(root, parent);
    // A parented copy is reached through its parent; a parentless one is listed here, and shutdown
    // deletes it if it is still staged.
    if (!parent) m_staged.push_back(root);
    return root;
}

} // namespace engine
