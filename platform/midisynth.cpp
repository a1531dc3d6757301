/*
 * Builds a FluidSynth settings object, synthesizer and player for one in-memory MIDI piece, then
 * draws stereo samples from the synthesizer on demand. Parts frees the three objects in reverse
 * order of creation; the constructor stops at the first failing step, leaving later parts null and
 * the piece not ready.
 */
#include "platform/midisynth.h"

#include <algorithm>

#include <fluidsynth.h>

namespace platform {

struct MidiSynth::Parts {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    ~Parts()
    {
        if (player)
            delete_fluid_player(player);
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }
};

MidiSynth::MidiSynth(const void* piece, size_t size, double rate, const std::string& soundFonts)
    : m_parts(std::make_unique<Parts>())
{
    Parts& s = *m_parts;
    if (!s.settings)
        return;
    fluid_settings_setnum(s.settings, "synth.sample-rate", rate);
    // One thread only ever uses it.
    fluid_settings_setint(s.settings, "synth.threadsafe-api", 0);
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth)
        return;
    bool font = false;
    size_t from = 0;
    // For "a.sf2;;b.sf2", from goes 0, 6, 7, 13 and the empty middle path is skipped; min turns a
    // missing ';' into the end of the string.
    while (from < soundFonts.size()) {
        const size_t to = std::min(soundFonts.find(';', from), soundFonts.size());
        const std::string path = soundFonts.substr(from, to - from);
        if (!path.empty() && fluid_synth_sfload(s.synth, path.c_str(), 1) != FLUID_FAILED)
            font = true;
        from = to + 1;
    }
    if (!font)
        return;
    s.player = new_fluid_player(s.synth);
    m_ready = s.player && fluid_player_add_mem(s.player, piece, size) == FLUID_OK &&
              fluid_player_play(s.player) == FLUID_OK;
}

MidiSynth::~MidiSynth() = default;

double MidiSynth::rate() const
{
    double rate = 0;
    if (m_parts->settings)
        fluid_settings_getnum(m_parts->settings, "synth.sample-rate", &rate);
    return rate;
}

bool MidiSynth::playing() const
{
    return m_parts->player && fluid_player_get_status(m_parts->player) == FLUID_PLAYER_PLAYING;
}

bool MidiSynth::write(int16_t* out, int frames)
{
    // Offsets 0 and 1 with stride 2 put left samples at even indexes and right at odd,
    // interleaving the frames.
    return m_ready && fluid_synth_write_s16(m_parts->synth, frames, out, 0, 2, out, 1, 2) == FLUID_OK;
}

} // namespace platform
