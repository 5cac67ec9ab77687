// tessaril-host: a command-line VST3 host for testing and demos.
#include "host/HostedPlugin.h"
#include "host/LinkSession.h"
#include "host/ScreenCapture.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace
{
// Printed for help and added to parse errors and unknown commands. parse accepts each option with
// whatever command is given, so only this text tells the user which command an option belongs to;
// keep the two in step.
const char* const usage =
    "usage:\n"
    "  tessaril-host info BUNDLE\n"
    "  tessaril-host editor BUNDLE [--seconds S] [--screenshot PNG] [--size WxH] [--state-in FILE]\n"
    "                [--click X,Y]...\n"
    "  tessaril-host stress BUNDLE [--seconds S] [--seed N] [--channels IN:OUT] [--editor]\n"
    "  tessaril-host bench BUNDLE [--state-in FILE] [--channels IN:OUT] [--seconds S] [--warm-up S]\n"
    "                [--rate HZ] [--block SAMPLES] [--seed N]\n"
    "  tessaril-host render BUNDLE (--in WAV | --impulse SECONDS | --noise SECONDS) --out WAV\n"
    "                [--rate HZ] [--block SAMPLES] [--channels IN:OUT] [--bypass-at SECONDS]\n"
    "                [--state-in FILE] [--state-out FILE] [--state-at FILE@SECONDS] [--tail SECONDS]\n"
    "                [--set INDEX=VALUE] [--set-at INDEX=VALUE@SECONDS] [--sweep INDEX]\n"
    "  tessaril-host sends BUNDLE --pellis BUNDLE --out WAV [--sends N] [--renderers N] [--periods N]\n"
    "                [--block SAMPLES] [--rate HZ] [--seed N] [--order random|sends-first|renderers-first]\n"
    "                [--stop-at PERIOD] [--silence-at PERIOD] [--impulse-at SAMPLE] [--dry]\n"
    "                [--rendezvous FOLDER --peers N]\n"
    "  INDEX counts the plug-in's own parameters from 0; VALUE is normalised (0..1).\n"
    "  render goes on past the input for the plug-in's reported tail, or for --tail SECONDS.\n"
    "  sends plays N send instances (BUNDLE of --pellis) into N renderers (BUNDLE) on audio threads of\n"
    "  their own, started in a new order every period; the WAV holds the renderers' outputs, two\n"
    "  channels each.\n";

// A longer tail (or an infinite one) is cut here, so a render always ends.
constexpr double maxTailSeconds = 600.0;

// Returns the exit code 1 so that a command can end with "return fail(...)". Messages go to
// stderr, apart from the reports on stdout.
int fail(const juce::String& message)
{
    std::cerr << "tessaril-host: " << message << std::endl;
    return 1;
}

// Checks the characters first because getDoubleValue reads a leading number and ignores what
// follows: "12abc" would pass as 12. Words such as "inf" and "nan" are refused too. A minus sign
// is let through, so callers check the range themselves; value is left alone on failure.
bool parseNumber(const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly("0123456789.+-eE"))
        return false;
    value = trimmed.getDoubleValue();
    return true;
}

// What parse has read, for all the commands together. A negative time, an empty file or a rate of
// 0 means the option was not given, and the command then picks its own default or refuses to run.
struct Options
{
    juce::String command;
    juce::File bundle;
    juce::File input, output, stateIn, stateOut;
    double impulseSeconds = -1.0, noiseSeconds = -1.0;
    // 0 until --rate is given: render then takes the input file's rate, or 48000 without a file,
    // and bench and sends take 48000.
    double sampleRate = 0.0;
    int blockSize = 512;
    int inputs = 2, outputs = 2;
    double bypassAtSeconds = -1.0;
    double tailSeconds = -1.0; // -1: the plug-in's own
    // Holds --seconds for editor, stress and bench alike. Its default of 1 suits the editor only;
    // the other two look at secondsGiven and use 5 and 10 instead.
    double editorSeconds = 1.0;
    double warmUpSeconds = 2.0;
    bool secondsGiven = false;
    bool stressEditor = false;
    unsigned seed = 1;
    juce::File screenshot;
    // Stays 0 by 0 without --size. parse refuses a side below 1, so zero cannot come from the
    // user.
    juce::Point<int> editorSize;
    std::vector<juce::Point<int>> clicks;
    // Also used for plain --set, with seconds at 0. runRender turns the seconds into a sample
    // position once the rate is known.
    struct TimedChange
    {
        int index;
        float value;
        double seconds;
    };
    std::vector<TimedChange> changes;
    struct TimedState
    {
        juce::File file;
        double seconds;
    };
    std::vector<TimedState> states;
    std::vector<int> swept;
    // parse fills in only the options special to a session; the renderer bundle, block size, rate
    // and seed are copied in by runSends.
    TestHost::LinkSessionSettings session;
};

// INDEX=VALUE or INDEX=VALUE@SECONDS
bool parseChange(const juce::String& text, bool timed, Options::TimedChange& change)
{
    const auto index = text.upToFirstOccurrenceOf("=", false, false);
    auto rest = text.fromFirstOccurrenceOf("=", false, false);
    juce::String when = "0";
    if (timed)
    {
        // The time must be taken before the next line cuts it off rest.
        when = rest.fromFirstOccurrenceOf("@", false, false);
        rest = rest.upToFirstOccurrenceOf("@", false, false);
        if (! text.contains("@"))
            return false;
    }
    double value = 0.0, seconds = 0.0;
    if (! text.contains("=") || index.isEmpty() || ! index.containsOnly("0123456789") || ! parseNumber(rest, value)
        || ! parseNumber(when, seconds) || value < 0.0 || value > 1.0 || seconds < 0.0)
        return false;
    change = { index.getIntValue(), static_cast<float>(value), seconds };
    return true;
}


// Reads the command, the bundle and then the options from left to right, stopping at the first bad
// one with error set. The command's name is not checked here but in main. A repeated option
// overrides the earlier one, except --click, --set, --set-at, --state-at and --sweep, which add to
// a list.
bool parse(const juce::StringArray& args, Options& options, juce::String& error)
{
    if (args.size() < 2)
    {
        error = "missing command or bundle";
        return false;
    }
    options.command = args[0];
    // Relative paths start at the working directory; getChildFile takes an absolute path as it is.
    options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile(args[1]);
    for (int i = 2; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        // The two options without a value come before the check for a following argument, so that
        // they can stand last on the command line.
        if (flag == "--editor")
        {
            options.stressEditor = true;
            continue;
        }
        if (flag == "--dry")
        {
            options.session.dryOnly = true;
            continue;
        }
        if (i + 1 >= args.size())
        {
            error = "missing value after " + flag;
            return false;
        }
        // Moves i past the value, so the loop goes on with the next option. Whatever follows is
        // taken as the value, even if it starts with dashes.
        const auto value = args[++i];
        // The value is read both as a path and as a number before the option is known; each branch
        // uses the reading that suits it.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        double number = 0.0;
        const bool isNumber = parseNumber(value, number);
        // Sets error itself, so a branch only has to return false. The minimum is inclusive:
        // --block takes 1 and --impulse takes 0.
        auto needNumber = [&](double minimum) {
            if (! isNumber || number < minimum)
            {
                error = "bad value for " + flag + ": " + value;
                return false;
            }
            return true;
        };

        if (flag == "--in") options.input = file;
        else if (flag == "--out") options.output = file;
        else if (flag == "--state-in") options.stateIn = file;
        else if (flag == "--state-out") options.stateOut = file;
        else if (flag == "--impulse") { if (! needNumber(0.0)) return false; options.impulseSeconds = number; }
        else if (flag == "--noise") { if (! needNumber(0.0)) return false; options.noiseSeconds = number; }
        else if (flag == "--rate") { if (! needNumber(1.0)) return false; options.sampleRate = number; }
        else if (flag == "--block") { if (! needNumber(1.0)) return false; options.blockSize = static_cast<int>(number); }
        else if (flag == "--screenshot") options.screenshot = file;
        else if (flag == "--click")
        {
            // Without a comma upToFirstOccurrenceOf returns the whole text, hence the separate
            // check for it. Only digits pass, which rules out negative positions, and at most five
            // of them, so a coordinate stays below 100000.
            const auto x = value.upToFirstOccurrenceOf(",", false, false);
            const auto y = value.fromFirstOccurrenceOf(",", false, false);
            if (! value.contains(",") || x.isEmpty() || y.isEmpty() || ! x.containsOnly("0123456789")
                || ! y.containsOnly("0123456789") || x.length() > 5 || y.length() > 5)
            {
                error = "bad value for --click (want X,Y in the editor): " + value;
                return false;
            }
            options.clicks.push_back({ x.getIntValue(), y.getIntValue() });
        }
        else if (flag == "--size")
        {
            // "800x600" gives 800 by 600. The test for at least 1 comes after the digit and length
            // tests, so getIntValue sees only short, plain numbers.
            const auto w = value.upToFirstOccurrenceOf("x", false, false);
            const auto h = value.fromFirstOccurrenceOf("x", false, false);
            if (! value.contains("x") || w.isEmpty() || h.isEmpty() || ! w.containsOnly("0123456789")
                || ! h.containsOnly("0123456789") || w.length() > 5 || h.length() > 5 || w.getIntValue() < 1
                || h.getIntValue() < 1)
            {
                error = "bad value for --size (want WxH, both at least 1): " + value;
                return false;
            }
            options.editorSize = { w.getIntValue(), h.getIntValue() };
        }
        else if (flag == "--seconds") { if (! needNumber(0.0)) return false; options.editorSeconds = number; options.secondsGiven = true; }
        else if (flag == "--warm-up") { if (! needNumber(0.0)) return false; options.warmUpSeconds = number; }
        else if (flag == "--seed") { if (! needNumber(0.0)) return false; options.seed = static_cast<unsigned>(number); }
        else if (flag == "--bypass-at") { if (! needNumber(0.0)) return false; options.bypassAtSeconds = number; }
        else if (flag == "--tail")
        {
            // An explicit tail beyond the limit is an error, whereas runRender quietly cuts a tail
            // reported by the plug-in.
            if (! isNumber || number < 0.0 || number > maxTailSeconds)
            {
                error = "bad value for --tail (0.." + juce::String(maxTailSeconds) + " s): " + value;
                return false;
            }
            options.tailSeconds = number;
        }
        else if (flag == "--set" || flag == "--set-at")
        {
            // Both options share the list; --set is a change at 0 seconds. The index is not
            // compared with the plug-in's parameters here, as no plug-in is loaded yet.
            Options::TimedChange change {};
            if (! parseChange(value, flag == "--set-at", change))
            {
                error = "bad value for " + flag + " (want INDEX=VALUE" + (flag == "--set-at" ? "@SECONDS" : "")
                        + ", VALUE in 0..1): " + value;
                return false;
            }
            options.changes.push_back(change);
        }
        else if (flag == "--state-at")
        {
            double seconds = 0.0;
            const auto path = value.upToLastOccurrenceOf("@", false, false);
            if (! value.contains("@") || path.isEmpty()
                || ! parseNumber(value.fromLastOccurrenceOf("@", false, false), seconds) || seconds < 0.0)
            {
                error = "bad value for --state-at (want FILE@SECONDS): " + value;
                return false;
            }
            options.states.push_back({ juce::File::getCurrentWorkingDirectory().getChildFile(path), seconds });
        }
        else if (flag == "--sweep")
        {
            if (! value.containsOnly("0123456789") || value.isEmpty())
            {
                error = "bad value for --sweep: " + value;
                return false;
            }
            options.swept.push_back(value.getIntValue());
        }
        else if (flag == "--pellis") options.session.send = file;
        else if (flag == "--rendezvous") options.session.rendezvous = file;
        else if (flag == "--peers") { if (! needNumber(1.0)) return false; options.session.peers = static_cast<int>(number); }
        else if (flag == "--sends") { if (! needNumber(1.0)) return false; options.session.sends = static_cast<int>(number); }
        else if (flag == "--renderers") { if (! needNumber(1.0)) return false; options.session.renderers = static_cast<int>(number); }
        else if (flag == "--periods") { if (! needNumber(1.0)) return false; options.session.periods = static_cast<int>(number); }
        else if (flag == "--stop-at") { if (! needNumber(0.0)) return false; options.session.stopSendsAt = static_cast<int>(number); }
        else if (flag == "--silence-at") { if (! needNumber(0.0)) return false; options.session.silenceSendsAt = static_cast<int>(number); }
        else if (flag == "--impulse-at") { if (! needNumber(0.0)) return false; options.session.impulseAt = static_cast<juce::int64>(number); }
        else if (flag == "--order")
        {
            using Order = TestHost::LinkSessionSettings::Order;
            // The names are matched exactly, including case.
            if (value == "random") options.session.order = Order::random;
            else if (value == "sends-first") options.session.order = Order::sendsFirst;
            else if (value == "renderers-first") options.session.order = Order::renderersFirst;
            else
            {
                error = "bad value for --order (random, sends-first or renderers-first): " + value;
                return false;
            }
        }
        else if (flag == "--channels")
        {
            // "1:2" means one input and two outputs. Zero passes this check; the pair is put to
            // the plug-in later through setChannelCounts, which can refuse it.
            const auto in = value.upToFirstOccurrenceOf(":", false, false);
            const auto out = value.fromFirstOccurrenceOf(":", false, false);
            if (! value.contains(":") || ! in.containsOnly("0123456789") || ! out.containsOnly("0123456789")
                || in.isEmpty() || out.isEmpty())
            {
                error = "bad value for --channels (want IN:OUT): " + value;
                return false;
            }
            options.inputs = in.getIntValue();
            options.outputs = out.getIntValue();
        }
        else
        {
            error = "unknown option " + flag;
            return false;
        }
    }
    return true;
}

// Loads at a fixed rate and block size, as only the description is wanted; --rate and --block have
// no effect here.
int runInfo(const Options& options)
{
    juce::String error;
    auto plugin = TestHost::HostedPlugin::load(options.bundle, 48000.0, 512, error);
    if (plugin == nullptr)
        return fail(error);
    std::cout << plugin->describe() << std::endl;
    return 0;
}

int runEditor(const Options& options)
{
    juce::String error;
    auto plugin = TestHost::HostedPlugin::load(options.bundle, 48000.0, 512, error);
    if (plugin == nullptr)
        return fail(error);
    // A default-constructed File means --state-in was not given. The state is restored before the
    // editor opens, so the screenshot and clicks meet the restored plug-in.
    if (options.stateIn != juce::File() && ! plugin->restoreState(options.stateIn, error))
        return fail(error);
    if (! plugin->showEditor(options.editorSeconds, options.screenshot, options.editorSize, error, options.clicks))
        return fail(error);
    std::cout << "editor shown for " << options.editorSeconds << " s" << std::endl;
    return 0;
}

// Loads with a block size of 8192 rather than the one from --block. The channel counts are set
// before the stress run starts.
int runStress(const Options& options)
{
    juce::String error;
    auto plugin = TestHost::HostedPlugin::load(options.bundle, 48000.0, 8192, error);
    if (plugin == nullptr)
        return fail(error);
    if (! plugin->setChannelCounts(options.inputs, options.outputs, error))
        return fail(error);
    TestHost::StressSettings settings;
    settings.seconds = options.secondsGiven ? options.editorSeconds : 5.0;
    settings.seed = options.seed;
    settings.editor = options.stressEditor;
    TestHost::StressReport report;
    const bool ok = plugin->stress(settings, report, error);
    // Printed before ok is looked at, so a failed run still shows the counts from its report ahead
    // of the error.
    std::cout << "stress: " << report.blocks << " blocks, " << report.samples << " samples, " << report.reprepares
              << " re-prepares, " << report.parameterMoves << " parameter moves, " << report.bypassToggles
              << " bypass toggles, " << report.stateSaves << " state saves, " << report.editorOpens
              << " editor opens, peak " << report.peak << std::endl;
    return ok ? 0 : fail(error);
}

// The plug-in is loaded with the same rate and block size that the settings hand to bench, so keep
// both taken from settings. Channels and state are set before measuring, and a failure in either
// ends the command without a report.
int runBench(const Options& options)
{
    juce::String error;
    TestHost::BenchSettings settings;
    settings.sampleRate = options.sampleRate > 0.0 ? options.sampleRate : 48000.0;
    settings.blockSize = options.blockSize;
    settings.seconds = options.secondsGiven ? options.editorSeconds : 10.0;
    settings.warmUpSeconds = options.warmUpSeconds;
    settings.seed = options.seed;
    auto plugin = TestHost::HostedPlugin::load(options.bundle, settings.sampleRate, settings.blockSize, error);
    if (plugin == nullptr)
        return fail(error);
    if (! plugin->setChannelCounts(options.inputs, options.outputs, error))
        return fail(error);
    if (options.stateIn != juce::File() && ! plugin->restoreState(options.stateIn, error))
        return fail(error);
    TestHost::BenchReport report;
    if (! plugin->bench(settings, report, error))
        return fail(error);
    // CPU time divided by the audio time it produced: 0.5 s of CPU for 10 s of audio is 0.05,
    // printed as 5 % of a core. The worst block is compared with its budget in the same way: 0.002
    // s of 0.01 s is 2 ms and 20 %.
    const double perAudioSecond = report.cpuSeconds / report.audioSeconds;
    std::cout << "bench: " << report.blocks << " blocks of " << settings.blockSize << " at " << settings.sampleRate
              << " Hz (" << report.audioSeconds << " audio s), processBlock thread CPU " << perAudioSecond
              << " s per audio s (" << 100.0 * perAudioSecond << " % of a core), worst block "
              << 1000.0 * report.worstBlockSeconds << " ms (" << 100.0 * report.worstBlockSeconds / report.blockBudgetSeconds
              << " % of its budget), output peak " << report.outputPeak << std::endl;
    return 0;
}

// Completes the session settings from the general options, runs the session and joins the
// renderers' outputs into one WAV. The two required files are checked first, before plug-ins are
// loaded.
int runSends(const Options& options)
{
    if (options.output == juce::File())
        return fail("sends needs --out");
    if (options.session.send == juce::File())
        return fail("sends needs --pellis");
    // A copy, since options is const. The fields set below replace the session's defaults even
    // when the option was not given, as Options has defaults of its own.
    auto settings = options.session;
    settings.renderer = options.bundle;
    settings.blockSize = options.blockSize;
    settings.sampleRate = options.sampleRate > 0.0 ? options.sampleRate : 48000.0;
    settings.seed = options.seed;
    // 268435456 samples per channel, about 93 minutes at 48000 Hz. The product is taken in 64 bits
    // so that it cannot wrap before the comparison; once it has passed, the int product used for
    // the output buffer fits as well. The default of 10000 periods of 512 is 5120000.
    constexpr juce::int64 maxSamples = 1 << 28;
    if (static_cast<juce::int64>(settings.periods) * settings.blockSize > maxSamples || settings.renderers > 64
        || settings.sends > 256)
        return fail("the session is too large");

    juce::String error;
    TestHost::LinkSessionReport report;
    if (! TestHost::runLinkSession(settings, report, error))
        return fail(error);
    // Renderer r fills channels 2r and 2r + 1, so renderer 1 lands on channels 2 and 3. The copy
    // relies on each report buffer having two channels and periods times blockSize samples.
    juce::AudioBuffer<float> output(2 * settings.renderers, settings.periods * settings.blockSize);
    for (int r = 0; r < settings.renderers; ++r)
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom(2 * r + ch, 0, report.outputs[static_cast<size_t>(r)], ch, 0, output.getNumSamples());
    if (! TestHost::writeAudioFile(options.output, output, settings.sampleRate, error))
        return fail(error);
    std::cout << "sends: " << settings.sends << " sends into " << settings.renderers << " renderers, "
              << settings.periods << " periods of " << settings.blockSize << " samples, "
              << report.renderersAheadPeriods << " with a renderer ahead of a send, " << report.overlappingPeriods
              << " with instances overlapping" << std::endl;
    return 0;
}

// Builds the input (file, impulse or noise) plus a silent tail, turns times in seconds into
// samples and runs the plug-in over it. The order matters: the rate must be known before loading,
// and the state restored before the tail is asked for.
int runRender(const Options& options)
{
    // An impulse or noise length of 0 counts as given, because the unset value is -1.
    const int sources = (options.input != juce::File() ? 1 : 0) + (options.impulseSeconds >= 0.0 ? 1 : 0)
                        + (options.noiseSeconds >= 0.0 ? 1 : 0);
    if (sources != 1)
        return fail("render needs exactly one of --in, --impulse and --noise");
    if (options.output == juce::File())
        return fail("render needs --out");

    juce::String error;
    juce::AudioBuffer<float> source;
    double sampleRate = options.sampleRate > 0.0 ? options.sampleRate : 48000.0;
    if (options.input != juce::File())
    {
        double fileRate = 0.0;
        if (! TestHost::readAudioFile(options.input, source, fileRate, error))
            return fail(error);
        // The file's own rate holds unless --rate was given. With --rate the samples are used as
        // they are, with no resampling here.
        if (options.sampleRate <= 0.0)
            sampleRate = fileRate;
    }

    auto plugin = TestHost::HostedPlugin::load(options.bundle, sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        return fail(error);
    if (! plugin->setChannelCounts(options.inputs, options.outputs, error))
        return fail(error);
    if (options.stateIn != juce::File() && ! plugin->restoreState(options.stateIn, error))
        return fail(error);

    // The tail as the plug-in reports it now, with its restored state.
    double tailSeconds = options.tailSeconds;
    // Negative means no --tail; an explicit 0 is kept and switches the tail off.
    if (tailSeconds < 0.0)
    {
        // An infinite tail becomes 600 s and a finite one is held within 0 to 600, so 1200 gives
        // 600. NaN is neither finite nor above 0 and ends up as 0.
        const double reported = plugin->getInstance().getTailLengthSeconds();
        tailSeconds = std::isfinite(reported) ? std::clamp(reported, 0.0, maxTailSeconds)
                                              : (reported > 0.0 ? maxTailSeconds : 0.0);
    }
    // Rounded up so that a part of a sample is not lost: 4.8 becomes 5. It stays a double until it
    // is known to fit an int.
    const double tailLength = std::ceil(tailSeconds * sampleRate);

    juce::AudioBuffer<float> input(options.inputs, 0);
    if (options.input != juce::File())
    {
        // Channels beyond the file's repeat its last one.
        input.setSize(options.inputs, source.getNumSamples());
        // A mono file feeds each input from channel 0; a stereo file into four inputs gives 0, 1,
        // 1, 1. File channels beyond the inputs are left out.
        for (int ch = 0; ch < options.inputs; ++ch)
            input.copyFrom(ch, 0, source, std::min(ch, source.getNumChannels() - 1), 0, source.getNumSamples());
    }
    else
    {
        const double seconds = options.impulseSeconds >= 0.0 ? options.impulseSeconds : options.noiseSeconds;
        const auto length = static_cast<int>(std::ceil(seconds * sampleRate));
        // At least one sample, since the impulse is written to data[0] even for a length of 0
        // seconds. The clear leaves silence after the impulse.
        input.setSize(options.inputs, std::max(1, length));
        input.clear();
        // The seed is fixed, so the noise is the same on each run and --seed does not change it.
        // One generator runs on through the channels, so they get different stretches of its
        // sequence. The values lie between -0.25 and 0.25: a draw of 0.75 gives 0.125.
        juce::Random random(1);
        for (int ch = 0; ch < options.inputs; ++ch)
        {
            auto* data = input.getWritePointer(ch);
            if (options.impulseSeconds >= 0.0)
                data[0] = 1.0f;
            else
                for (int i = 0; i < input.getNumSamples(); ++i)
                    data[i] = 0.25f * (2.0f * random.nextFloat() - 1.0f);
        }
    }

    const int inputLength = input.getNumSamples();
    // Compared by subtraction and in double, so neither the sum nor the cast after it can overflow
    // an int.
    if (tailLength > static_cast<double>(std::numeric_limits<int>::max() - inputLength))
        return fail("input and tail are too long");
    const auto tailSamples = static_cast<int>(tailLength);
    // The first true keeps the input already there and the second clears the added samples, which
    // makes the tail silent.
    input.setSize(options.inputs, inputLength + tailSamples, true, true);

    TestHost::RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = options.blockSize;
    // Rounded to the nearest sample: 1.5 s at 48000 Hz is sample 72000. Without --bypass-at the
    // setting keeps its default.
    if (options.bypassAtSeconds >= 0.0)
        settings.bypassAtSample = static_cast<juce::int64>(std::llround(options.bypassAtSeconds * sampleRate));
    // Passed on in command-line order, not sorted by time.
    for (const auto& change : options.changes)
        settings.changes.push_back({ static_cast<juce::int64>(std::llround(change.seconds * sampleRate)), change.index,
                                     change.value });
    settings.sweptParameters = options.swept;
    for (const auto& timed : options.states)
    {
        std::vector<char> bytes;
        // The state files are read before rendering starts, so an unreadable one ends the command
        // before the output is written.
        if (TestHost::HostedPlugin::readStateFile(timed.file, bytes, error) == nullptr)
            return fail(error);
        // MemoryBlock copies the bytes, so the vector may go at the end of this pass; the block is
        // then moved into the settings.
        juce::MemoryBlock state(bytes.data(), bytes.size());
        settings.states.push_back({ static_cast<juce::int64>(std::llround(timed.seconds * sampleRate)), std::move(state) });
    }

    juce::AudioBuffer<float> output;
    if (! plugin->render(input, input.getNumSamples(), settings, output, error))
        return fail(error);
    if (! TestHost::writeAudioFile(options.output, output, sampleRate, error))
        return fail(error);
    // Saved after the render, so it holds the state the plug-in ended with, timed changes
    // included. The WAV is already written by then and remains if saving fails.
    if (options.stateOut != juce::File() && ! plugin->saveState(options.stateOut, error))
        return fail(error);

    std::cout << "rendered " << output.getNumSamples() << " samples (" << tailSamples << " of them tail), "
              << output.getNumChannels() << " channels at " << sampleRate << " Hz to "
              << options.output.getFullPathName() << std::endl;
    return 0;
}
} // namespace

// Sets up X and JUCE, parses the arguments and hands over to one command, whose result is the exit
// code.
int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    // Answered before X or JUCE is touched, so help needs no display. Asking for it exits with 0,
    // giving no arguments with 1.
    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h")
    {
        std::cout << usage;
        return args.isEmpty() ? 1 : 0;
    }

    // Comes before the JUCE initialiser because XInitThreads has to precede other Xlib calls in
    // the process.
    TestHost::initialiseX11();
    // Lives until main returns. The plug-ins are locals of the run functions, so they are gone
    // before JUCE shuts down.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    Options options;
    juce::String error;
    if (! parse(args, options, error))
        return fail(error + "\n" + usage);

    if (options.command == "info")
        return runInfo(options);
    if (options.command == "render")
        return runRender(options);
    if (options.command == "editor")
        return runEditor(options);
    if (options.command == "stress")
        return runStress(options);
    if (options.command == "bench")
        return runBench(options);
    if (options.command == "sends")
        return runSends(options);
    // Reached only after the options have parsed, so a bad option is reported ahead of a wrong
    // command name.
    return fail("unknown command " + options.command + "\n" + usage);
}
