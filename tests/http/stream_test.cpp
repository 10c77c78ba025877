// SPDX-License-Identifier: MIT

// Streams through the plug-in's nine functions, from servers good and bad.

#include "StreamHarness.h"
#include "plugin/TraceLines.h"

#include <future>
#include <sys/resource.h>
#include <sys/time.h>

namespace
{

const std::string kTorn = "Error reading data from file.  [ReadDataBlock]\r\n";
const std::string kEnded = "the connection ended before the data";

// Why a stream breaks off, as the report tells it.
std::string Broken(const std::string& why)
{
    return why.empty() ? "" : "Stream breaks off: " + why + "  [Read]\r\n";
}

TEST_F(StreamTest, GivesAllAudioOfProperAnswersAndWholeBlocksOfTornOnes)
{
    std::string redirects = server.Serve(Counted(kFile)); // ten times, in all ways
    const char* const status[] = {"301 M", "302 M", "303 M", "307 M", "308 M"};
    for (size_t step = 0; step < 10; ++step) {
        const std::string place = redirects.substr(5), path = place.substr(place.find('/', 2));
        const std::string to[] = {place, path, ".." + path, "HTTP:" + place + "#f"};
        const std::string fields = "Content-Encoding: x\r\nContent-Length: x\r\nLocation: ";
        redirects =
            server.Serve(Answer(fields + to[step % 4] + "\r\n", Noise(5000), status[step % 5]));
    }
    // A live stream: the sound chunk has no size, the server tells none.
    const Bytes live = AiffBuilder().Comm(2, 16, 44100).Ssnd(kSamples, 0).FormSize(0x80000000u);
    const Handler pieces = Sends(Join({Counted(kFile), Noise(100000)}), 7777);
    const int64_t endless = (4294967295000 - 46) / 4 * 4;
    // What there is to be heard in whole blocks, what is told of the length and of the end.
    const std::tuple<std::string, std::string, size_t, int64_t, std::string> cases[] = {
        {"counted", server.Serve(pieces), 150008, 150008, ""},
        {"chunked", server.Serve(Chunked(kFile, Length(7))), 150008, 150008, ""},
        {"part of any size",
         server.Serve(Answer("Content-Range: bytes 0-9223372036854775807/*\r\n", kFile, "206 P")),
         150008, 150008, ""},
        {"ten redirects", redirects, 150008, 150008, ""},
        {"torn: one byte short", server.Serve(Front(Counted(kFile), Counted(kFile).size() - 1)),
         131072, 150008, kEnded},
        {"torn: until close", server.Serve(Front(Answer("", kFile), 65600)), 0, 150008, ""},
        {"torn: chunked", server.Serve(Front(Chunked(kFile), 140000)), 131072, 150008, kEnded},
        {"torn: live", server.Serve(Answer("", live)), 131072, endless, ""}};
    for (const auto& [name, url, bytes, length, why] : cases) {
        SCOPED_TRACE(name);
        const bool isTorn = name.starts_with("torn");
        Instance host(plugin, report);
        ASSERT_EQ(host.Open(url, kDecode), 1);
        EXPECT_EQ(host.open.AudioInfo.nLengthBytes, length);
        EXPECT_EQ(host.open.AudioInfo.nLengthMS, length == 150008 ? 850 : 0);
        Bytes heard;
        for (bool isLast = false; !isLast && host.Next() == 1; Append(heard, host.Data())) {
            EXPECT_EQ(host.block.nPositionMS, length == 150008 ? std::ssize(heard) * 10 / 1764 : 0);
            isLast = host.block.nLastBlock != 0;
        }
        EXPECT_EQ(heard, Front(kHeard, bytes));
        EXPECT_EQ(host.Next(), isTorn ? 0 : 1) << "and again";
        EXPECT_EQ(report.Take(kError), isTorn ? kTorn + kTorn : "");
        EXPECT_TRUE(report.Take(kInformation).ends_with(Broken(why)));
    }
}

TEST_F(StreamTest, ExactOnesHaveAsManyWholeFramesAsTheirHeaderSays)
{
    Instance host(plugin);
    EXPECT_EQ(host.Set(QV_KEY_EXACT_STREAMS, 1), 1);
    EXPECT_EQ(host.Set(QV_KEY_EXACT_STREAMS, 2), 0);
    host.Range(0, INT64_MAX);
    AiffBuilder vast;
    vast.Comm(2, 24, 44100).Ssnd(Bytes(60), 3500000008).FormSize(0xFFFFFFFE);
    ASSERT_EQ(host.Open(server.Serve(Answer("", vast)), kDecode), 1);
    EXPECT_EQ(host.open.AudioInfo.nLengthBytes, 3499999998);
}

TEST_F(StreamTest, CancellingAThreadWithinACallLetsTheCallEnd)
{
    std::atomic<pthread_t> caller;
    const std::string url = server.Serve([&](Peer& peer) {
        pthread_cancel(caller);
        peer.Send(Counted(kFile));
    });
    Instance host(plugin, report);
    int opened = -1;
    std::thread([&] {
        caller = pthread_self();
        opened = host.Open(url, kDecode);
        pthread_testcancel();
        opened = -2;
    }).join();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(host.Rest(), kHeard);
}

TEST_F(StreamTest, WhatCannotBeOpenedSaysWhy)
{
    const auto status = [this](const std::string& line, const std::string& fields = "") {
        return server.Serve(Answer(fields, kFile, line));
    };
    const auto moved = [&](const std::string& to) {
        return status("302 Found", "Location: " + to + "\r\n");
    };
    const std::string range = "the server sends another range than asked for";
    const std::string elsewhere = "redirect to something else than http://",
                      nowhere = "redirect without a valid target",
                      headTooLong = "the header of the answer is too long";
    const std::pair<std::string, std::string> cases[] = {
        {status("404 Not Found", "Content-Encoding: br\r\nContent-Length: x\r\n"), "status 404"},
        {status("204 Empty"), "status 204"},
        {status("304 Same", "Location: /0/\r\nLocation: /1/\r\n"), "status 304"},
        {status("416 Range", "Content-Range: bytes */9\r\n"), "status 416"},
        {status("101 Switching"), "status 101"},
        {status("206 P"), range},
        {server.Serve(Partial(1, kFile.size(), kFile.size() + 1, kFile)), range},
        {server.Serve(Partial(0, 99, kFile.size(), Front(kFile, 100))), range},
        {status("301 Moved"), nowhere},
        {moved("http://h/\rX: y"), nowhere},
        {moved("https://127.0.0.1/"), elsewhere},
        {moved("file://" + dir.Write("a.aif", kFile)), elsewhere},
        {moved(""), "too many redirects"},
        {status("200 OK", "Content-Encoding: br\r\n"), "the server sends an unknown coding"},
        {status("200 OK", "X: " + std::string(70000, 'x') + "\r\n"), headTooLong},
        {server.Serve(kFile), "the server does not answer in proper HTTP"},
        {server.Serve(Bytes()), "the connection ended before the data"},
        {server.Serve([](Peer& peer) { peer.Reset(); }), "connection lost"},
        {"http://no.such.host.invalid/", "host not found"},
        {"http://127.0.0.1:1/", "connection refused"},
        {"hTTp://", "not a valid address"},
        {"http://127.0.0.1/\nEvil: 1", "not a valid address"},
        {"http://me:secret@127.0.0.1/", "user names in addresses are not supported"},
        {dir.Path("none.aif"), ""}}; // a local file has nothing to say
    for (const auto& [url, reason] : cases) {
        SCOPED_TRACE(url);
        Instance host(plugin, report);
        EXPECT_EQ(host.Open(url, kDecode), 0);
        EXPECT_EQ(report.Take(kInformation),
                  reason.empty() ? "" : "Cannot open stream: " + reason + "  [Open]\r\n");
        EXPECT_EQ(report.Take(kError), "Error opening file '" + url +
                                           "' check no other program has it open.  [Open]\r\n");
        EXPECT_EQ(host.Close(), 1);
    }
}

TEST_F(StreamTest, ARequestCarriesTheEncodedNameAndTheTraceShowsEveryStep)
{
    Instance host(plugin, report);
    const std::string url = server.Serve(Counted(kFile), "localhost");
    ASSERT_EQ(host.Open(url, 29), 1);
    EXPECT_EQ(
        report.Take(kDebug),
        "->->  [Open]\r\n" +
            TraceLines(
                "Opening file '" + url +
                    "' for read access: Opened|"
                    "Reading Audio Information|Initialize{}Read Audio Information|ReadIDTags{"
                    "  AIFF Header 'FORM'   Length: 150046  FormType 'AIFF'  [PullOutCOMMnSSND]|"
                    "  Got Chunk 'COMM'  Length: 18  RiffSizeLeft: 150034  ChunkPosition: 12|"
                    "Assigning 'COMM' chunk to WFX|"
                    "  Got Chunk 'SSND'  Length: 150008  RiffSizeLeft: 150008  ChunkPosition: 38|"
                    "0 ID Tags:|}FillAudioProps{<\tAudio Quality: CD  (Lossless)|"
                    "<\tChannel Mapping: Left, Right|<\tSample Count: 37502|<\tGapless: Yes|}"
                    "Writing Audio Information|FillAudioInfo{"
                    "<Audio Length: 850 mili-seconds  150008 bytes  1411 kbps|}"
                    "Written Audio Information|Preparing to Decode|PrepareToDecodeAudio{"
                    "WFX (on file): Format Tag: 1  Channels: 2  Bits per Sample: 16  Samples "
                    "Per Second: 44100  Bytes Per Second: 176400  Block Align: 4  CB Size: 0|}"
                    "Prepared Decoding|",
                2) +
            " <-<-  [Open]\r\n");
    EXPECT_EQ(host.TagBlob(), Bytes(4)) << "an empty list";
    EXPECT_EQ(Properties(host), "Audio Quality: CD  (Lossless)\nChannel Mapping: Left, Right\n"
                                "Sample Count: 37502\nGapless: Yes\n");
    EXPECT_EQ(host.open.AudioInfo.WaveFormat.nValidBits, 0xA5A5) << "18 bytes are written";
    ASSERT_EQ(host.Open((Wide(url) + L"a b\u00E4\U0001F3B5?x=%41#f").c_str(), 0), 1);
    EXPECT_EQ(server.Requests().back(),
              "GET /0/a%20b%C3%A4%F0%9F%8E%B5?x=%41 HTTP/1.1\r\nHost: localhost:" +
                  std::to_string(server.Port()) +
                  "\r\nUser-Agent: aiff\r\nAccept: */*\r\nAccept-Encoding: identity\r\n"
                  "Connection: close\r\n\r\n");
}

TEST_F(StreamTest, HeadersAreJudgedOnTheFly)
{
    enum Server { kSilent, kTells, kCuts }; // whether it tells the size, or a larger one
    struct Case {
        Bytes file;
        Bytes heard; // nothing: cannot be opened
        std::string errors = "";
        Server answer = kSilent;
    };
    using B = AiffBuilder;
    const Bytes pcm = Noise(1000), heard = Heard(pcm), heard8 = Heard(pcm, 8);
    const Bytes file = B().Comm(2, 16, 44100).Ssnd(pcm), lowSound = Join({Bytes(8), pcm});
    const std::string in = "  [PullOutCOMMnSSND]\n",
                      noSound = "Error cannot find 'SSND' chunk." + in,
                      badSize = "Error 'COMM' chunk is a bad size." + in,
                      noRead = "Error cannot read 'COMM' chunk from file." + in,
                      cut = "Error Chunk is out of file." + in;
    const Bytes comm = Join({Big(1, 2), Big(0, 4), Big(8, 2), Extended(8000)});
    const Bytes odd = Join({comm, Text("NONE"), Bytes(1)});
    B lower; // with empty chunks
    lower.Chunk("NAME", {}).Chunk("comm", comm).Chunk("FVER", {}).FormCode("form");
    lower.Chunk("ssnd", lowSound);
    const Case cases[] = {
        {file, heard, "", kTells},
        {file, heard},
        {B().Comm(2, 16, 44100, "sowt").Ssnd(pcm), lowSound},
        {lower, heard8},
        {B("AIFC").Chunk("COMM", odd).Ssnd(pcm), heard8}, // with a pad byte
        {Front(file, 506), Front(heard, 460), cut, kTells},
        {Front(file, 5), {}, "Error: File too small for AIFF." + in, kCuts},
        {Front(file, 30), {}, noRead, kCuts},
        {Front(file, 30), {}, noRead},
        {Front(file, 42), {}, "File error reading chunk." + in + noSound},
        {Front(file, 38), {}, "File error reading chunk." + in + noSound},
        {B().Comm(2, 16, 44100), {}, noSound},
        {B().Chunk("FVER", Bytes(4)).Ssnd(pcm),
         {},
         "Error unknown Chunk too large for streaming." + in},
        {B().Ssnd(pcm), {}, "Error wave file has no COMM format chunk." + in},
        {B().Chunk("COMM", Bytes(17)).Ssnd(pcm), {}, badSize},
        {B().Chunk("COMM", Bytes(128001)).Ssnd(pcm), {}, badSize},
        {B().Comm(2, 16, 44100, "ulaw").Ssnd(pcm),
         {},
         "Error - file has compressed audio (not supported).  [PrepareToDecodeAudio]\n"}};
    for (const auto& [bytes, sound, errors, answer] : cases) {
        SCOPED_TRACE(errors + std::to_string(bytes.size()));
        report = {};
        Instance host(plugin, report);
        const std::string length = Length(bytes.size() + (answer == kCuts ? 500 : 0));
        const std::string url = server.Serve(Answer(answer == kSilent ? "" : length, bytes));
        const bool fits = (answer == kTells && errors.empty()) || bytes.size() < 12;
        // Every step wants the header; its fault is told once.
        EXPECT_EQ(host.Open(url, 29), sound.empty() ? 0 : 1);
        EXPECT_EQ(report.Take(kError), Lines(errors));
        const std::string sizes =
            "Warning 'RiffSizeLeft != FileSizeLeft' must be extra data on end of file." + in;
        EXPECT_EQ(report.Take(kInformation),
                  Lines(fits ? "" : sizes) + Broken(answer == kCuts ? kEnded : ""));
        if (!sound.empty())
            EXPECT_EQ(host.Rest(), sound);
        EXPECT_EQ(host.Open(url, QV_OPEN_READ_TAGS), 1);
        EXPECT_EQ(host.TagBlob(), Bytes(4)) << "an empty list";
    }
}

TEST_F(StreamTest, EveryOpenStartsAfresh)
{
    Instance host(plugin, report);
    const Bytes little = AiffBuilder().Comm(1, 8, 8000, "sowt").Ssnd(Noise(100));
    const std::string big = server.Serve(Counted(kFile));
    ASSERT_EQ(host.Open(server.Serve(Counted(little)), kDecode), 1);
    ASSERT_EQ(host.Open(server.Serve(Counted(Noise(100))), kDecode), 0);
    EXPECT_EQ(host.Next(), 1) << "nothing is left of the first stream";
    EXPECT_TRUE(host.Data().empty());
    ASSERT_EQ(host.Open(big, kDecode), 1);
    EXPECT_EQ(host.Rest(), kHeard);
    ASSERT_EQ(host.Open(dir.Write("a.aif", kFile), kDecode), 1);
    EXPECT_EQ(host.Rest(), HostOrder(kSamples, 16));
    ASSERT_EQ(host.Open(big, kDecode), 1);
    report.Take(kDebug);
    EXPECT_EQ(host.Close(), 1);
    const std::string trace = report.Take(kDebug);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 6) << "both decoders are closed";
    EXPECT_EQ(host.Next(), 0) << "decoding a closed stream";
}

// Whatever the system does meanwhile: signals without SA_RESTART, and descriptors beyond
// those that select() takes.
TEST_F(StreamTest, ManyAndFilesSideBySideLeaveNoDescriptorOpen)
{
    const Handler pauses = [](Peer& peer) {
        peer.Send(Front(Counted(kFile), 20000), 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        peer.Send(From(Counted(kFile), 20000));
    };
    // What is heard of each; nothing of those that cannot be opened.
    const std::pair<std::string, Bytes> inputs[] = {
        {server.Serve(pauses), kHeard},
        {server.Serve(Chunked(kFile)), kHeard},
        {File(kFile), HostOrder(kSamples, 16)},
        {server.Serve(Answer("", {}, "500 No")), {}},
        {server.Serve([](Peer& peer) { peer.Reset(); }), {}}};
    const rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_NOFILE, &limit);
    const auto nextFree = [] { return FileDescriptor(dup(STDERR_FILENO)); };
    std::vector<FileDescriptor> taken(1100);
    std::ranges::generate(taken, nextFree);
    EXPECT_GT(taken.back().Get(), 1024);
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    sigaction(SIGALRM, &action, nullptr);
    const itimerval often = {{0, 1000}, {0, 1000}}, never = {};
    setitimer(ITIMER_REAL, &often, nullptr);
    const int before = nextFree().Get();
    std::atomic<int> good = 0;
    const auto work = [&] {
        for (size_t i = 0; i < 64; ++i) { // failures indent the trace: not many
            const auto& [name, heard] = inputs[i < 5 ? i : i % 3];
            Instance host(plugin, report); // destroyed while open
            const bool isOpen = host.Open(name, 29) == 1;
            good += isOpen != heard.empty() && (!isOpen || i > 9 || host.Rest() == heard);
        }
    };
    {
        std::vector<std::future<void>> threads(15);
        std::ranges::generate(threads, [&] { return std::async(std::launch::async, work); });
        work(); // this thread is the one that gets the signals
    }
    EXPECT_EQ(good, 16 * 64);
    // Lines of different instances may interleave, but every one was written whole.
    std::istringstream trace(report.Take(kDebug));
    for (std::string line; std::getline(trace, line);)
        good -= line.ends_with("->->  [Open]\r");
    EXPECT_EQ(good, 0);
    // The server closes its side a little later.
    for (int i = 0; i < 500 && nextFree().Get() != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(nextFree().Get(), before);
    setitimer(ITIMER_REAL, &never, nullptr);
}

} // namespace
