// Cost of a whole brindle-render run, as a user sees it: the renderer program is started on a
// generated MIDI file and hosts the built VST3 bundle. Reports how many times faster than real time
// it rendered and wrote the file (from its summary), its MIDI reading time and its peak memory.
// Not a test: run it by hand, see the README.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr int ticksPerQuarter = 480; // at the default 120 BPM: 960 ticks per second

void appendNumber (std::string& out, std::uint32_t value)
{
    std::string bytes (1, static_cast<char> (value & 0x7f));
    for (value >>= 7; value != 0; value >>= 7)
        bytes.insert (bytes.begin(), static_cast<char> ((value & 0x7f) | 0x80));
    out += bytes;
}

void appendEvent (std::string& out, std::uint32_t delta, std::initializer_list<int> bytes)
{
    appendNumber (out, delta);
    for (const auto byte : bytes)
        out += static_cast<char> (byte);
}

// A format 0 file: `notes` notes, one every `spacing` ticks, each `bends` pitch bends long.
std::string writeSong (int notes, std::uint32_t spacing, int bends)
{
    std::string track;
    for (int i = 0; i < notes; ++i)
    {
        const auto key = 48 + i % 36;
        appendEvent (track, i == 0 ? 0 : spacing - spacing * 5 / 6, { 0x90, key, 100 });
        const auto held = spacing * 5 / 6;
        std::uint32_t used = 0;
        for (int b = 0; b < bends; ++b)
        {
            const auto at = held * static_cast<std::uint32_t> (b) / static_cast<std::uint32_t> (bends);
            appendEvent (track, at - used, { 0xe0, b % 128, 64 });
            used = at;
        }
        appendEvent (track, held - used, { 0x80, key, 0 });
    }
    appendEvent (track, 0, { 0xff, 0x2f, 0x00 });

    const auto big32 = [] (std::uint32_t v) { return std::string { static_cast<char> (v >> 24), static_cast<char> (v >> 16),
                                                                   static_cast<char> (v >> 8), static_cast<char> (v) }; };
    const std::string header { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, static_cast<char> (ticksPerQuarter >> 8),
                               static_cast<char> (ticksPerQuarter & 0xff) };

    char name[] = "/tmp/brindle-render-benchmark-XXXXXX.mid";
    const auto descriptor = ::mkstemps (name, 4);
    ::close (descriptor);
    std::ofstream (name, std::ios::binary) << header << "MTrk" << big32 (static_cast<std::uint32_t> (track.size())) << track;
    return name;
}

struct Run
{
    double wallSeconds = 0.0;
    double midiSeconds = 0.0;
    double renderSeconds = 0.0;
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0; // user and system time of the renderer
    double peakMegabytes = 0.0;
    bool ok = false;
};

double numberAfter (const std::string& text, const std::string& label)
{
    const auto at = text.find (label);
    return at == std::string::npos ? 0.0 : std::atof (text.c_str() + at + label.size());
}

// Runs the renderer and reads its summary; peak memory is that of the renderer process alone.
Run runRenderer (std::vector<std::string> arguments)
{
    const std::string out = "/tmp/brindle-render-benchmark.wav";
    const std::string summary = "/tmp/brindle-render-benchmark.txt";
    arguments.insert (arguments.begin(), BRINDLE_RENDER_PATH);
    arguments.insert (arguments.end(), { "--out", out });

    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, summary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    Run run;
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return run;
    posix_spawn_file_actions_destroy (&actions);

    int status = 0;
    rusage usage {};
    ::wait4 (child, &status, 0, &usage);
    run.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    run.peakMegabytes = static_cast<double> (usage.ru_maxrss) / 1024.0;
    run.cpuSeconds = static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                   + static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;

    std::string line (4096, '\0');
    if (auto* file = std::fopen (summary.c_str(), "r"))
    {
        line.resize (std::fread (line.data(), 1, line.size(), file));
        std::fclose (file);
    }
    run.audioSeconds = numberAfter (line, ".wav: ");
    run.midiSeconds = numberAfter (line, "MIDI read in ");
    run.renderSeconds = numberAfter (line, "rendered and written in ");
    run.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    std::remove (out.c_str());
    std::remove (summary.c_str());
    return run;
}

void report (benchmark::State& state, const std::vector<Run>& runs)
{
    double render = 0.0, wall = 0.0, cpu = 0.0, midi = 0.0, audio = 0.0, peak = 0.0;
    for (const auto& run : runs)
    {
        render += run.renderSeconds;
        wall += run.wallSeconds;
        cpu += run.cpuSeconds;
        midi += run.midiSeconds;
        audio += run.audioSeconds;
        peak = std::max (peak, run.peakMegabytes);
    }
    state.counters["x_realtime"] = render > 0.0 ? audio / render : 0.0;          // rendering and writing
    state.counters["x_realtime_whole_run"] = wall > 0.0 ? audio / wall : 0.0;   // with start-up and plug-in loading
    // Audio seconds per CPU second of the whole run: less sensitive to a busy machine.
    state.counters["x_realtime_cpu"] = cpu > 0.0 ? audio / cpu : 0.0;
    state.counters["midi_read_s"] = midi / static_cast<double> (runs.size());
    state.counters["peak_MB"] = peak;
}

// Renders `seconds` of eighth notes (optionally with 26 pitch bends per note) at 48 kHz, 32-bit.
void BM_Render (benchmark::State& state, int bends)
{
    const auto seconds = static_cast<int> (state.range (0));
    const auto midi = writeSong (seconds * 4, ticksPerQuarter / 2, bends);
    std::vector<Run> runs;

    for (auto _ : state)
    {
        runs.push_back (runRenderer ({ "--midi", midi, "--rate", "48000" }));
        if (! runs.back().ok)
            state.SkipWithError ("brindle-render failed");
        state.SetIterationTime (runs.back().wallSeconds);
    }
    std::remove (midi.c_str());
    report (state, runs);
}

// Reads a million notes (two million events) and renders one second.
void BM_ReadMillionNotes (benchmark::State& state)
{
    const auto midi = writeSong (1'000'000, 24, 0);
    std::vector<Run> runs;

    for (auto _ : state)
    {
        runs.push_back (runRenderer ({ "--midi", midi, "--seconds", "1" }));
        if (! runs.back().ok)
            state.SkipWithError ("brindle-render failed");
        state.SetIterationTime (runs.back().wallSeconds);
    }
    std::remove (midi.c_str());
    report (state, runs);
}
} // namespace

BENCHMARK_CAPTURE (BM_Render, notes, 0)->Arg (60)->Arg (600)->Iterations (3)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (BM_Render, notes, 0)->Arg (3600)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (BM_Render, pitch_bends, 26)->Arg (600)->Iterations (3)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_ReadMillionNotes)->Iterations (3)->UseManualTime()->Unit (benchmark::kSecond);

BENCHMARK_MAIN();
