// tovo-catalog: adding songs to a content folder and checking a catalog, through the
// tool's own command line.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include <nlohmann/json.hpp>

#include "../../tools/tovo-catalog/CatalogCommand.h"
#include "../../tools/tovo-songgen/ContentWriter.h"
#include "content/ContentTestSupport.h"
#include "data/BeatTicks.h"
#include "data/CatalogCode.h"
#include "data/CatalogDocument.h"
#include "data/GameData.h"

namespace {

namespace fs = std::filesystem;

// Mono 16-bit WAV with a short click on every beat from `lead` seconds on.
std::string ClickWav(double bpm, int beats, double lead = 0.0, int rate = 22050) {
  // Half a second of silence follows the last beat period. ClickWav(120, 16) has a period of 0.5
  // s, so it lasts 8.5 s and holds 187425 frames.
  const double period = 60.0 / bpm;
  const auto frames = static_cast<uint32_t>((lead + beats * period + 0.5) * rate);
  std::string out = "RIFF";
  // WAV numbers are little-endian. Shifting the bytes out one by one gives that order whatever the
  // byte order of the host.
  auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&out](uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 of the format chunk with
  // its header, 8 of the data chunk header, then two bytes per frame.
  u32(36 + frames * 2);
  out += "WAVEfmt ";
  // The format chunk is 16 bytes long: PCM, one channel, the sample rate, bytes per second, bytes
  // per frame and bits per sample. The last three must agree with the 16-bit mono samples written
  // below.
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    // Time counts from the first click, so it is negative during the lead and those samples stay
    // 0.
    const double t = static_cast<double>(i) / rate - lead;
    double s = 0;
    if (t >= 0 && t < beats * period) {
      // Time since the latest beat. With a period of 0.5 s, t = 1.27 gives 1.27 - 2 * 0.5 = 0.27,
      // which is past the 0.03 s click and therefore silent.
      const double since = t - std::floor(t / period) * period;
      if (since < 0.03) s = 0.8 * std::exp(-since / 0.006) * std::sin(2 * std::numbers::pi * 1000 * since);
    }
    // The peak factor 0.8 keeps the rounded value inside 16 bits. Going through int16_t and then
    // uint16_t keeps the two's complement bits of negative samples for the byte writer.
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767))));
  }
  return out;
}

// A file that cannot be opened reads as an empty string, so a caller cannot tell it from an empty
// file.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// bytes can be read back by the next one. A failed write is not reported here.
void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

struct Outcome {
  int code;
  std::string out, err;
};

// Runs the command inside the test process, with the arguments starting at the subcommand rather
// than a program name. Each call has its own streams, so the text in an Outcome belongs to that
// call alone.
Outcome Tool(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = catalogtool::Run(args, out, err);
  return {code, out.str(), err.str()};
}

// GoogleTest builds a new fixture for each test, so each one works in its own temporary folder.
// The content folder starts without a dravel.json; a test either lets "add" create it or writes
// one itself.
class CatalogToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = temp.path() / "content";
    fs::create_directories(dir);
    song = temp.path() / "My Song.wav";
    Write(song, ClickWav(120, 16));
    ticks = temp.path() / "beats.txt";
    Write(ticks, "# beats of My Song\n0.5\n1.0\n1.5\n2.0\n2.5\n3.0\n");
  }
  // Reads the file again on every call, so it shows what the last command or Write left there. A
  // missing or broken file makes the parse throw, which fails the test. The ordered type keeps
  // members in file order.
  nlohmann::ordered_json Catalog() const { return nlohmann::ordered_json::parse(Read(dir / "dravel.json")); }

  contenttest::TempFolder temp{"tovo-catalog"};
  fs::path dir, song, ticks;
};

// The two long codes sit on either side of the limit: exactly kMaxLength characters pass and one
// more fails. The bytes C3 A9 are a UTF-8 letter, which is refused like other characters outside
// the plain set.
TEST(CatalogCodeTest, OnlyPlainShortFileNameStemsAreSafe) {
  struct Case {
    std::string code;
    bool safe;
  } cases[] = {
      {"neon-drive", true},
      {"Track_07.v2", true},
      {std::string(tovo::CatalogCode::kMaxLength, 'a'), true},
      {std::string(tovo::CatalogCode::kMaxLength + 1, 'a'), false},
      {"", false},
      {"../x", false},
      {"a..b", false},
      {"a/b", false},
      {"a\\b", false},
      {".hidden", false},
      {"with space", false},
      {"tab\there", false},
      {"caf\xC3\xA9", false},
      {"select_file?", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tovo::CatalogCode::IsSafe(c.code), c.safe)
        << '"' << c.code << "\": " << tovo::CatalogCode::Problem(c.code);
  }
}

// Runs the same edit on one document laid out three ways. The edit may change only the members it
// sets; the layout, the unknown member, the second entry and the top-level "v" must come through.
TEST(CatalogDocumentTest, ReplacingAnEntryKeepsTheDocumentsFormAndEveryOtherMember) {
  struct Form {
    const char* name;
    std::string text;
  } forms[] = {
      {"compact", R"({"tracks":[{"id":4,"code":"a","name":"A","extra":[1,2]},{"id":9,"code":"b","name":"B"}],"v":2})"},
      {"two spaces", "{\n  \"tracks\": [\n    {\"id\": 4, \"code\": \"a\", \"name\": \"A\", \"extra\": [1, 2]},\n"
                     "    {\"id\": 9, \"code\": \"b\", \"name\": \"B\"}\n  ],\n  \"v\": 2\n}\n"},
      {"tabs", "{\n\t\"tracks\": [{\"id\": 4, \"code\": \"a\", \"name\": \"A\", \"extra\": [1, 2]},\n"
               "\t{\"id\": 9, \"code\": \"b\", \"name\": \"B\"}], \"v\": 2}"},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    std::string error;
    auto doc = tovo::CatalogDocument::Parse(f.text, error);
    ASSERT_TRUE(doc) << error;
    // The next id follows the highest one in use, 9 + 1 = 10, and not the number of entries, which
    // would give 3.
    EXPECT_EQ(doc->NextId(), 10);
    tovo::SongData a;
    a.id = 4;
    a.code = "a";
    a.name = "A again";
    a.beat = tovo::BeatTicks::FromSeconds(std::vector<double>{0.5, 1.0});
    // Both the id and the code match the first entry, so this must replace that entry and not
    // append a third.
    EXPECT_TRUE(doc->Put(a));
    const std::string text = doc->Text();
    const auto back = nlohmann::ordered_json::parse(text);
    const auto& entry = back["tracks"][0];
    EXPECT_EQ(entry["name"], "A again");
    EXPECT_EQ(entry["extra"], nlohmann::ordered_json::parse("[1,2]")) << "members the tool does not own stay";
    EXPECT_EQ(entry.begin().key(), "id") << "the entry keeps its member order";
    // Counting from 0, "id", "code" and "name" come first and "extra" is at 3. The beat data is
    // new to this entry, so it has to land after the members already there.
    EXPECT_EQ(std::next(entry.begin(), 3).key(), "extra");
    EXPECT_EQ(back["tracks"][1], nlohmann::ordered_json::parse(R"({"id":9,"code":"b","name":"B"})"));
    EXPECT_EQ(back["v"], 2);
    EXPECT_EQ(back.begin().key(), "tracks");

    // A source without a line break must come back on one line and one with line breaks must keep
    // them. The final newline is checked apart, because the tabbed form has line breaks but none
    // at its end.
    const bool compact = f.text.find('\n') == std::string::npos;
    EXPECT_EQ(text.find('\n') == std::string::npos, compact);
    EXPECT_EQ(!text.empty() && text.back() == '\n', f.text.back() == '\n');
    if (!compact) {
      // Four characters reach past the brace and the newline into the first indent: two spaces in
      // one form, a tab and the opening quote in the other.
      EXPECT_EQ(text.substr(0, 4), f.text.substr(0, 4)) << "same indent character and width";
    }
  }
}

// A tick is the origin, 1000, plus the time in rounded milliseconds: 1.25 s becomes 1000 + 1250 =
// 2250.
TEST(BeatTicksTest, SecondsBecomeMillisecondTicksAfterTheOrigin) {
  const std::vector<double> beats = {0.0, 0.4996, 0.5004, 1.25, -1.0, NAN, 2.0};
  const tovo::BeatData data = tovo::BeatTicks::FromSeconds(beats);
  EXPECT_EQ(data.start, tovo::BeatTicks::kOrigin);
  // 0.5004 rounds onto the tick of 0.4996; negative and not-a-number times are dropped.
  EXPECT_EQ(data.list, (std::vector<int64_t>{1000, 1500, 2250, 3000}));

  // The one readable text mixes a comment, blank lines, leading and trailing spaces and a CR LF
  // ending. Errors are compared whole, so their wording and the line number, counted from 1, are
  // part of what is tested.
  struct Case {
    const char* text;
    const char* error;  // empty when it reads
  } cases[] = {
      {"0.5\n1\n  1.5 \r\n\n# end\n", ""},
      {"0.5\n0.5\n", "line 2: 0.5 does not come after 0.5"},
      {"0.5\nabc\n", "line 2: \"abc\" is not a time in seconds"},
      {"-0.1\n", "line 1: -0.1 is before the start of the song"},
      {"1.0s\n", "line 1: \"1.0s\" is not a time in seconds"},
      {"# nothing\n", "no beat times"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto read = tovo::BeatTicks::ParseSeconds(c.text, error);
    // An empty expected error means the text must parse, so a value and an error message may not
    // come together.
    EXPECT_EQ(read.has_value(), *c.error == 0) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    if (read) {
      EXPECT_EQ(*read, (std::vector<double>{0.5, 1.0, 1.5}));
    }
  }
}

// The steps build on one another in a single content folder: add, edit by hand, replace, add
// another, change the format. The ids and files expected later depend on what the earlier steps
// left.
TEST_F(CatalogToolTest, AddCopiesTheAudioAndWritesItsEntryThenReplacesItByCode) {
  Outcome r = Tool({"add", dir.string(), song.string(), "--code", "my-song", "--name", "My Song", "--detail",
                    "Home made", "--ticks", ticks.string(), "--update-time", "2026-12-01T00:00:00Z"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("added my-song (id 1)"), std::string::npos) << r.out;
  EXPECT_EQ(contenttest::ReadBytes(dir / "audio" / "my-song.wav"), contenttest::ReadBytes(song));
  auto entry = Catalog()["tracks"][0];
  EXPECT_EQ(entry["code"], "my-song");
  EXPECT_EQ(entry["name"], "My Song");
  EXPECT_EQ(entry["detail"], "Home made");
  EXPECT_EQ(entry["urlAudio"], "http://127.0.0.1:8765/audio/my-song.wav");
  EXPECT_EQ(entry["updateTime"], "2026-12-01T00:00:00Z");
  EXPECT_EQ(entry["beat"]["start"], 1000);
  // The times in the beats file run from 0.5 to 3.0 s, and each gains the 1000 ms origin: 0.5 s
  // becomes 1500.
  EXPECT_EQ(entry["beat"]["list"], nlohmann::ordered_json::parse("[1500,2000,2500,3000,3500,4000]"));
  // The game reads it as a catalog song with beat data.
  std::string error;
  auto game = tovo::GameData::FromJson(Read(dir / "dravel.json"), error);
  ASSERT_TRUE(game) << error;
  ASSERT_EQ(game->tracks.size(), 1u);
  EXPECT_EQ(game->tracks[0]->BeatStart(), 1000);

  // The maker adds a member of their own and a second song by hand, then adds the song again.
  auto doc = Catalog();
  // A member the tool does not write itself; it has to survive the replacement below.
  doc["tracks"][0]["unlockValue"] = 250;
  doc["tracks"].push_back(nlohmann::ordered_json::parse(
      R"({"id":7,"code":"other","name":"Other","urlAudio":"http://cdn.example/audio/other.wav",)"
      R"("updateTime":"2026-01-01"})"));
  // An indent of two and a final newline set the layout that the tool must keep when it rewrites
  // the file.
  Write(dir / "dravel.json", doc.dump(2) + "\n");
  Write(dir / "audio" / "other.wav", ClickWav(100, 8));
  Write(ticks, "0.25\n0.75\n1.25\n");
  // No --detail and no --update-time this time: the detail falls back to empty instead of keeping
  // "Home made", and the time must differ from the one given first.
  r = Tool({"add", dir.string(), song.string(), "--code", "my-song", "--name", "My Song (2)", "--ticks",
            ticks.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("replaced my-song (id 1)"), std::string::npos) << r.out;
  const std::string text = Read(dir / "dravel.json");
  EXPECT_EQ(text.substr(0, 4), "{\n  ") << "still indented by two";
  auto after = Catalog();
  ASSERT_EQ(after["tracks"].size(), 2u);
  EXPECT_EQ(after["tracks"][0]["id"], 1) << "a replaced entry keeps its id";
  EXPECT_EQ(after["tracks"][0]["name"], "My Song (2)");
  EXPECT_EQ(after["tracks"][0]["detail"], "");
  EXPECT_EQ(after["tracks"][0]["unlockValue"], 250);
  EXPECT_NE(after["tracks"][0]["updateTime"], "2026-12-01T00:00:00Z") << "a changed song gets a new updateTime";
  EXPECT_EQ(after["tracks"][0]["beat"]["list"], nlohmann::ordered_json::parse("[1250,1750,2250]"));
  EXPECT_EQ(after["tracks"][1], doc["tracks"][1]) << "other entries stay as they were";

  // A new song takes the next id and the content root the catalog already uses.
  r = Tool({"add", dir.string(), song.string(), "--code", "third", "--name", "Third", "--ticks", ticks.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  after = Catalog();
  ASSERT_EQ(after["tracks"].size(), 3u);
  // One above the highest id, the 7 of the entry added by hand, although the catalog held just two
  // songs.
  EXPECT_EQ(after["tracks"][2]["id"], 8);
  EXPECT_EQ(after["tracks"][2]["urlAudio"], "http://127.0.0.1:8765/audio/third.wav");

  // Replaced by audio of another format, the song's earlier copy goes; the others stay.
  const fs::path flac = temp.path() / "My Song.flac";
  // Only the FLAC marker followed by 60 zero bytes, not playable sound. The step relies on "add"
  // accepting it by its marker while --ticks supplies the beats.
  Write(flac, std::string("fLaC") + std::string(60, '\0'));
  r = Tool({"add", dir.string(), flac.string(), "--code", "my-song", "--name", "My Song", "--ticks", ticks.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("the earlier audio"), std::string::npos) << r.out;
  EXPECT_EQ(Catalog()["tracks"][0]["urlAudio"], "http://127.0.0.1:8765/audio/my-song.flac");
  EXPECT_TRUE(fs::exists(dir / "audio" / "my-song.flac"));
  EXPECT_FALSE(fs::exists(dir / "audio" / "my-song.wav"));
  EXPECT_TRUE(fs::exists(dir / "audio" / "other.wav"));
  EXPECT_TRUE(fs::exists(dir / "audio" / "third.wav"));
}

// The clicks fall at 0.25 + k * 0.5 s, so the beats expected from the tracker are the ticks 1250,
// 1750, 2250 and so on. It may miss some of the 24, but needs at least 16.
TEST_F(CatalogToolTest, AddWithoutTicksUsesTheBeatsTheTrackerFinds) {
  Write(song, ClickWav(120, 24, 0.25));
  Outcome r = Tool({"add", dir.string(), song.string(), "--code", "clicks", "--name", "Clicks"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto list = Catalog()["tracks"][0]["beat"]["list"];
  ASSERT_GE(list.size(), 16u);
  for (const auto& tick : list) {
    // Takes off the origin and the lead and divides by the 500 ms period, which leaves the beat
    // number. Tick 1760 gives 1.02, which is 0.02 from a whole beat; the tolerance of 0.06 is 30
    // ms.
    const double t = (tick.get<int64_t>() - 1000 - 250) / 500.0;
    EXPECT_NEAR(t, std::round(t), 0.06) << "tick " << tick << " is not on a click";
  }
}

// Exit code 1 stands for a request that was understood but refused, 2 for a command line that is
// itself wrong. The cases share one catalog, whose song with id 3 provides the id clash.
TEST_F(CatalogToolTest, AddRefusesWhatWouldBreakTheCatalogAndChangesNothing) {
  Write(dir / "dravel.json", R"({"tracks":[{"id":3,"code":"taken","name":"Taken"}]})");
  const std::string before = Read(dir / "dravel.json");
  const fs::path notAudio = temp.path() / "notes.txt";
  Write(notAudio, "just some text, no sound at all");
  struct Case {
    std::vector<std::string> extra;
    std::string file;
    int code;
    const char* says;
  } cases[] = {
      {{"--code", "../escape", "--name", "X"}, song.string(), 1, "contains \"..\""},
      {{"--code", "a/b", "--name", "X"}, song.string(), 1, "path separator"},
      {{"--code", std::string(80, 'x'), "--name", "X"}, song.string(), 1, "longer than 64"},
      {{"--code", "fine", "--name", ""}, song.string(), 1, "needs a name"},
      {{"--code", "fine", "--name", "X", "--id", "3"}, song.string(), 1, "the id 3 belongs to another song (taken)"},
      {{"--code", "fine", "--name", "X"}, notAudio.string(), 1, "is not an audio file"},
      {{"--code", "fine", "--name", "X"}, (temp.path() / "missing.ogg").string(), 1, "cannot read"},
      {{"--code", "fine"}, song.string(), 2, "needs --name"},
      {{"--code", "fine", "--name", "X", "--id", "zero"}, song.string(), 2, "--id needs a whole number"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"add", dir.string(), c.file, "--ticks", ticks.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Outcome r = Tool(args);
    EXPECT_EQ(r.code, c.code) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // Compared once after the whole table, so a write by any of the refused commands would show up
  // here.
  EXPECT_EQ(Read(dir / "dravel.json"), before);
  EXPECT_FALSE(fs::exists(dir / "audio" / "fine.wav"));
  EXPECT_FALSE(fs::exists(temp.path() / "escape.wav"));

  // A damaged catalog is left for its maker to mend, not replaced by a one-song catalog.
  Write(dir / "dravel.json", R"({"tracks":[{"id":3,"code":"taken")");
  Outcome r = Tool({"add", dir.string(), song.string(), "--code", "fine", "--name", "X", "--ticks", ticks.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("is damaged"), std::string::npos) << r.err;
  EXPECT_EQ(Read(dir / "dravel.json"), R"({"tracks":[{"id":3,"code":"taken")");
}

// Starts from a catalog that passes, then breaks one thing per case and looks for the message
// naming it. The good run first shows that the later failures come from the damage.
TEST_F(CatalogToolTest, CheckPassesAGoodCatalogAndNamesEveryFault) {
  ASSERT_EQ(
      Tool({"add", dir.string(), song.string(), "--code", "good", "--name", "Good", "--ticks", ticks.string()}).code,
      0);
  Outcome ok = Tool({"check", dir.string()});
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_NE(ok.out.find("1 song, all good"), std::string::npos) << ok.out;

  // A copy of the sound entry. Each case builds its document from it, so damage does not carry
  // over from one case to the next.
  const auto good = Catalog()["tracks"][0];
  struct Case {
    const char* name;
    // Receives the whole "tracks" array, so a case can add entries or empty it as well as change
    // one. The two duplicate cases alter the other key of the copy, leaving a single clash. Ticks
    // are counted from 0: index 2 set to 1200 follows the 2000 at index 1.
    std::function<void(nlohmann::ordered_json&)> damage;
    const char* says;
  } cases[] = {
      {"same id twice", [](auto& t) { t.push_back(t[0]); t[1]["code"] = "twin"; }, "\"id\" 1 is also the id of"},
      {"same code twice", [](auto& t) { t.push_back(t[0]); t[1]["id"] = 2; }, "the code is also that of"},
      {"id 0", [](auto& t) { t[0]["id"] = 0; }, "\"id\" must be a whole number from 1"},
      {"unsafe code", [](auto& t) { t[0]["code"] = "../up"; }, "the code contains \"..\""},
      {"no name", [](auto& t) { t[0].erase("name"); }, "has no \"name\""},
      {"bad time", [](auto& t) { t[0]["updateTime"] = "yesterday"; }, "\"updateTime\" (yesterday)"},
      {"missing file", [](auto& t) { t[0]["urlAudio"] = "http://127.0.0.1:8765/audio/gone.ogg"; }, "is missing"},
      {"outside", [](auto& t) { t[0]["urlAudio"] = "http://h/../secret.ogg"; }, "names no file under"},
      {"ticks back", [](auto& t) { t[0]["beat"]["list"][2] = 1200; }, "do not increase at tick 2 (1200 after 2000)"},
      {"tick early", [](auto& t) { t[0]["beat"]["list"][0] = 900; }, "comes before the start"},
      {"tick text", [](auto& t) { t[0]["beat"]["list"][1] = "2000"; }, "tick 1 is not a whole number"},
      {"no hop", [](auto& t) { t[0]["beat"]["list"] = nlohmann::ordered_json::parse("[1000,1100]"); }, "give no hop"},
      {"no tracks", [](auto& t) { t = nlohmann::ordered_json::array(); }, "lists no songs"},
  };
  for (const Case& c : cases) {
    auto doc = nlohmann::ordered_json::object();
    doc["tracks"] = nlohmann::ordered_json::array({good});
    c.damage(doc["tracks"]);
    // Only the catalog is overwritten. The audio copied by "add" stays in place, so a case fails
    // on its own damage and not on a lost file.
    Write(dir / "dravel.json", doc.dump());
    Outcome r = Tool({"check", dir.string()});
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
  }
  // Broken JSON and an absent catalog both count as a failed check, code 1. A missing folder
  // argument or an unknown subcommand is a usage error, code 2.
  Write(dir / "dravel.json", "{\"tracks\": [");
  Outcome r = Tool({"check", dir.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("not JSON"), std::string::npos) << r.err;
  fs::remove(dir / "dravel.json");
  EXPECT_EQ(Tool({"check", dir.string()}).code, 1);
  EXPECT_EQ(Tool({"check"}).code, 2);
  EXPECT_EQ(Tool({"frobnicate"}).code, 2);
}

}  // namespace

namespace {

// The demo content is made through the catalog tool's own code: a new catalog, then one
// entry per song; with the score's beats it is exactly the catalog shipped in the game.
TEST(DemoContentTest, IsWrittenThroughTheCatalogToolAndPassesItsCheck) {
  // Generates one shortened song twice into the same folder, first with the score's beats and then
  // with tracked ones. The tool's check has to accept both results.
  contenttest::TempFolder temp("tovo-demo-content");
  songgen::ContentOptions options;
  options.outDir = temp.path();
  options.secondsScale = contenttest::kShortScale;
  options.only = "neon-drive";
  std::vector<songgen::SongReport> reports;
  std::string error;
  ASSERT_TRUE(songgen::ContentWriter::Write(options, reports, error)) << error;
  EXPECT_EQ(Read(temp.path() / "dravel.json"), songgen::ContentWriter::CatalogText(options));
  Outcome check = Tool({"check", temp.path().string()});
  EXPECT_EQ(check.code, 0) << check.err;

  // With tracked beats the ticks are the tracker's, in the catalog's form.
  options.trackedBeats = true;
  ASSERT_TRUE(songgen::ContentWriter::Write(options, reports, error)) << error;
  // The same vector went into both calls without being cleared, so this also requires that the
  // second report does not pile up on the first.
  ASSERT_EQ(reports.size(), 1u);
  auto entry = nlohmann::json::parse(Read(temp.path() / "dravel.json"))["tracks"][0];
  EXPECT_EQ(entry["beat"]["start"], 1000);
  EXPECT_EQ(entry["beat"]["list"].size(), reports[0].beatsFound);
  // The largest error can at least not be below the median; this checks that the figures agree
  // with each other, not how good the tracking is.
  EXPECT_GE(reports[0].beatErrorMaxMs, reports[0].beatErrorMedianMs);
  check = Tool({"check", temp.path().string()});
  EXPECT_EQ(check.code, 0) << check.err;
}

}  // namespace
