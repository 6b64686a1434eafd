// Plays the run's sound effects by name at the camera and starts the background music once the
// track has loaded.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

namespace engine {
class MusicSource;
}

namespace game {

class SoundManager : public engine::Component {
public:
    // One entry of the effect table.
    struct SoundGroup {
        engine::SoundRef audioClip;
        // Compared exactly, case-sensitive.
        std::string soundName;
        void visit(engine::FieldVisitor& v);
    };

    // Plays the background music (clip, loop and volume are scene content).
    engine::Ref<engine::MusicSource> bgmSound;
    std::vector<SoundGroup> sound_List;

    static inline engine::Ref<SoundManager> instance;

    void visit(engine::FieldVisitor& v) override;
    static void visitStatics(engine::FieldVisitor& v);
    static void declareOperations(engine::OperationList& l);

    void start() override;

    // Plays the named effect once at the main camera; a name not in the list plays nothing.
    void PlayingSound(std::string_view _soundName);
    // Index of the first entry with that name; the list's count when none has it.
    int32_t FindSound(std::string_view _soundName) const;
    // The music routine: waits 0.5 s, then starts the music as soon as the track has loaded.
    engine::Routine StartBGM();
    // Starts the music routine again.
    void ManageBGM();

private:
    bool m_reportedMissing = false;
};

} // namespace game
