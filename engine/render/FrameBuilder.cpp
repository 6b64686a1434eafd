#include "engine/render/FrameBuilder.h"

#include <algorithm>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Materials.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sky.h"

namespace engine {

namespace {

glm::vec4 toVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

/// Asks for the cache line holding `p` ahead of its use (a hint; no effect where unsupported).
inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

/// Stamp of the latest change along the transform's parent chain (Transform::chainVersion, inline).
inline uint64_t chainStamp(const Entity& e) {
    uint64_t v = e.transform().version();
    for (const Entity* p = e.parent(); p; p = p->parent()) v = std::max(v, p->transform().version());
    return v;
}

// How far ahead the walks ask for the next renderers' memory: the renderers, their entities and
// transforms lie scattered over the heap, and most of a walk's time is waiting for them.
constexpr size_t kComponentAhead = 16, kEntityAhead = 16, kParentAhead = 8;

/// Asks for the memory of an entity's transform stamp, flags and parent link.
inline void prefetchEntity(const Entity& e) {
    const Transform& t = e.transform();
    prefetch(&t);
    prefetch(&t + 1); // the entity's flags and parent follow its transform
}

} // namespace

FrameBuilder::FrameBuilder() {
    m_frame.batches.reserve(64);
    m_frame.order.reserve(64);
}

const MeshData* FrameBuilder::drawableMesh(const World& world, uint32_t id) {
    const Assets& a = world.assets();
    if (!a.valid(id) || a.kind(id) != AssetKind::Mesh) return nullptr;
    const MeshData* d = a.data<MeshData>(id);
    return d && !d->indices.empty() ? d : nullptr;
}

bool FrameBuilder::isGround(uint32_t id, const MeshData& d) {
    // Cached per mesh asset: an asset whose data is replaced is measured again.
    GroundFlag& g = m_ground[id];
    if (g.source == &d) return g.ground;
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const glm::vec3& p : d.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // A street or platform: a few centimetres of kerb over many metres of ground.
    g.ground = !d.positions.empty() && (hi.y - lo.y) < 0.05f * std::max(hi.x - lo.x, hi.z - lo.z);
    g.source = &d;
    return g.ground;
}

FrameBatch& FrameBuilder::batch(uint32_t meshId, uint32_t material, bool transparent) {
    std::vector<FrameBatch>& batches = m_frame.batches;
    // Renderers come in runs of the same kind (pools, floors): try the last batch first.
    if (m_lastBatch < batches.size()) {
        FrameBatch& b = batches[m_lastBatch];
        if (b.mesh == meshId && b.material == material && b.transparent == transparent) return b;
    }
    for (size_t i = 0; i < batches.size(); ++i) {
        FrameBatch& b = batches[i];
        if (b.mesh == meshId && b.material == material && b.transparent == transparent) {
            m_lastBatch = i;
            return b;
        }
    }
    batches.emplace_back();
    FrameBatch& b = batches.back();
    b.mesh = meshId;
    b.material = material;
    b.transparent = transparent;
    b.instances.reserve(16);
    m_lastBatch = batches.size() - 1;
    return b;
}

const FrameDescription& FrameBuilder::build(const World& world, int width, int height) {
    FrameDescription& f = m_frame;
    Camera* cam = findMainCamera(world);
    f.hasCamera = cam != nullptr;
    describeSky(world, cam);
    describeView(cam, float(width) / float(std::max(1, height)));
    clearBatches();
    describeLight(world);
    if (!cam) return f;
    collectInstances(world);
    orderBatches();
    return f;
}

// Sky colours and fog from the camera, overridden by the running sky of the highest priority.
void FrameBuilder::describeSky(const World& world, const Camera* cam) {
    FrameDescription& f = m_frame;
    f.skyTop = cam ? cam->skyTop : Camera{}.skyTop;
    f.skyBottom = cam ? cam->skyBottom : Camera{}.skyBottom;
    f.fogStart = cam ? cam->fogStart : 50;
    f.fogEnd = cam ? cam->fogEnd : 110;
    Sky* sky = nullptr;
    for (Component* c : world.componentsOf(componentTypeOf<Sky>()))
        if (c && !c->isDestroyed() && c->isRunning())
            if (!sky || static_cast<Sky*>(c)->priority >= sky->priority) sky = static_cast<Sky*>(c);
    if (sky) {
        f.skyTop = sky->skyTop;
        f.skyBottom = sky->skyBottom;
        if (sky->fogEnd > sky->fogStart) {
            f.fogStart = sky->fogStart;
            f.fogEnd = sky->fogEnd;
        }
    }
}

// View-projection, eye and the horizon's height on screen (identity and mid-screen without a camera).
void FrameBuilder::describeView(const Camera* cam, float aspect) {
    FrameDescription& f = m_frame;
    glm::mat4 view(1.0f), proj(1.0f);
    glm::vec3 eye(0.0f), fwd(0, 0, 1);
    if (cam) {
        const Transform& t = cam->transform();
        eye = t.position();
        glm::quat q = t.rotation();
        fwd = q * glm::vec3(0, 0, 1);
        glm::vec3 up = q * glm::vec3(0, 1, 0);
        view = glm::lookAtLH(eye, eye + fwd, up);
        proj = glm::perspectiveLH_NO(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)), aspect,
                                     std::max(0.01f, cam->nearClip), std::max(cam->nearClip + 0.1f, cam->farClip));
    }
    glm::mat4 vp = proj * view;
    f.viewProj = vp;
    f.eye = eye;
    f.horizon = 0.5f;
    glm::vec3 flat(fwd.x, 0, fwd.z);
    if (glm::length(flat) > 1e-3f) {
        glm::vec4 h = vp * glm::vec4(eye + glm::normalize(flat) * 1000.0f, 1.0f);
        if (h.w > 1e-4f) f.horizon = std::clamp(h.y / h.w * 0.5f + 0.5f, -1.0f, 2.0f);
    } else {
        f.horizon = fwd.y < 0 ? 2.0f : -1.0f;
    }
}

// Batches keep their storage from frame to frame; only their instances go.
void FrameBuilder::clearBatches() {
    FrameDescription& f = m_frame;
    for (FrameBatch& b : f.batches) {
        b.instances.clear();
        b.depth = 0;
    }
    f.order.clear();
    f.culled = 0;
}

// The first running light, or the default sun.
void FrameBuilder::describeLight(const World& world) {
    FrameDescription& f = m_frame;
    f.lightDir = glm::normalize(glm::vec3(-0.4f, 0.85f, -0.35f));
    f.lightColor = glm::vec3(1.0f, 0.96f, 0.88f);
    f.ambient = glm::vec3(0.45f, 0.48f, 0.55f);
    for (Component* c : world.componentsOf(componentTypeOf<Light>()))
        if (c && !c->isDestroyed() && c->isRunning()) {
            auto* l = static_cast<Light*>(c);
            f.lightDir = -glm::normalize(l->transform().forward());
            f.lightColor = glm::vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
            f.ambient = glm::vec3(l->ambient.r, l->ambient.g, l->ambient.b);
            break;
        }
}

// The renderer's world placement, recomputed only when its transform chain or mesh changed.
const FrameBuilder::Placement& FrameBuilder::placementOf(size_t index, const MeshRenderer& mr, const MeshData& mesh) {
    Placement& pl = m_placements[index];
    uint64_t version = chainStamp(mr.entity());
    if (pl.renderer != &mr || pl.mesh != &mesh || pl.version != version) {
        glm::mat4 m = mr.transform().localToWorld();
        pl.renderer = &mr;
        pl.mesh = &mesh;
        pl.version = version;
        pl.row0 = glm::vec4(m[0][0], m[1][0], m[2][0], m[3][0]);
        pl.row1 = glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]);
        pl.row2 = glm::vec4(m[0][2], m[1][2], m[2][2], m[3][2]);
        pl.centre = glm::vec3(m * glm::vec4(mesh.boundsCenter, 1.0f));
        float scale =
            std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
        pl.radius = mesh.boundsRadius * scale;
    }
    return pl;
}

// Every running renderer with a drawable mesh and a material whose bounding sphere meets the
// view frustum becomes an instance of the batch of its mesh and material, in the world's order.
// Two walks: the renderers themselves (enabled, with a mesh and a material), then their entities
// (active, live, placed), each asking for the memory of the ones a few steps ahead.
void FrameBuilder::collectInstances(const World& world) {
    FrameDescription& f = m_frame;
    const glm::mat4& vp = f.viewProj;
    const glm::vec3 eye = f.eye;
    // Frustum planes (clip-space rows) for sphere culling.
    glm::vec4 planes[6];
    glm::vec4 r0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]), r1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
    glm::vec4 r2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]), r3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));

    const std::vector<Component*>& renderers = world.componentsOf(componentTypeOf<MeshRenderer>());
    const size_t count = renderers.size();
    if (m_placements.size() < count) m_placements.resize(count);

    m_candidates.clear();
    if (m_candidates.capacity() < count) m_candidates.reserve(count);
    for (size_t index = 0; index < count; ++index) {
        if (index + kComponentAhead < count)
            if (const Component* ahead = renderers[index + kComponentAhead]) {
                prefetch(ahead);
                prefetch(&static_cast<const MeshRenderer*>(ahead)->mesh);
            }
        const Component* c = renderers[index];
        if (!c || c->isDestroyed() || !c->enabled()) continue;
        auto* mr = static_cast<const MeshRenderer*>(c);
        if (!mr->mesh || !mr->material) continue;
        m_candidates.push_back(Candidate{mr, &c->entity(), uint32_t(index), mr->mesh.id});
    }

    for (size_t k = 0; k < m_candidates.size(); ++k) {
        if (k + kEntityAhead < m_candidates.size()) prefetchEntity(*m_candidates[k + kEntityAhead].entity);
        // By now the entity a few steps ahead has arrived: its parent is the next to wait for.
        if (k + kParentAhead < m_candidates.size())
            if (const Entity* parent = m_candidates[k + kParentAhead].entity->parent()) prefetchEntity(*parent);
        const Candidate& cand = m_candidates[k];
        // The renderer's own flags passed the first walk: the entity's decide the rest of isRunning.
        if (!cand.entity->activeInHierarchy() || !cand.entity->isLive()) continue;
        const MeshRenderer& mr = *cand.renderer;
        const MeshData* mesh = drawableMesh(world, cand.mesh);
        if (!mesh) continue;
        const Placement& pl = placementOf(cand.index, mr, *mesh);
        const glm::vec3 centre = pl.centre;
        const float radius = pl.radius;
        bool visible = true;
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), centre) + p.w < -radius) {
                visible = false;
                break;
            }
        if (!visible) {
            f.culled++;
            continue;
        }
        const MaterialData* mat = materialData(world, mr.material);
        bool transparent = mat && mat->transparent;
        FrameBatch& b = batch(mr.mesh.id, mr.material.id, transparent);
        FrameInstance inst;
        inst.row0 = pl.row0;
        inst.row1 = pl.row1;
        inst.row2 = pl.row2;
        inst.tint = toVec(mr.color);
        b.instances.push_back(inst);
        // The flag belongs to the batch's mesh: asked once a frame per batch.
        if (b.instances.size() == 1) b.ground = isGround(mr.mesh.id, *mesh);
        float dist = glm::length(centre - eye);
        if (transparent)
            b.depth = std::max(b.depth, dist);
        else
            // By centre, not nearest point: a long street floor would otherwise go first and be
            // shaded again wherever the buildings standing on its verges cover it.
            b.depth = b.instances.size() == 1 ? dist : std::min(b.depth, dist);
    }
}

// Opaque near to far (so the depth test rejects hidden fragments early), the ground after the
// rest (it hides nothing, while buildings and props hide much of its verges), then the
// transparent ones far to near.
void FrameBuilder::orderBatches() {
    FrameDescription& f = m_frame;
    for (size_t i = 0; i < f.batches.size(); ++i)
        if (!f.batches[i].instances.empty()) f.order.push_back(uint32_t(i));
    // Insertion sort: a few dozen batches, stable, and no temporary buffer (no allocation a frame).
    auto before = [&](uint32_t a, uint32_t b) {
        const FrameBatch &x = f.batches[a], &y = f.batches[b];
        if (x.transparent != y.transparent) return !x.transparent;
        if (!x.transparent && x.ground != y.ground) return y.ground;
        return x.transparent ? x.depth > y.depth : x.depth < y.depth;
    };
    for (size_t i = 1; i < f.order.size(); ++i)
        for (size_t j = i; j > 0 && before(f.order[j], f.order[j - 1]); --j) std::swap(f.order[j], f.order[j - 1]);
}

} // namespace engine
