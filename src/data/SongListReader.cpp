#include "data/SongListReader.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/JsonTextRepair.h"
#include "data/TextBounds.h"

namespace tovo {
namespace {

// Deeper than any document the game writes; a deeper one is left to the general reader.
constexpr int kMostDepth = 200;

// Eight bytes of a string at once: none a quote, a backslash, a control character or
// beyond ASCII, so all of them are the string's own.
bool PlainWord(const char* at) {
  uint64_t word = 0;
  std::memcpy(&word, at, 8);
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  if (word & kHigh) return false;
  const auto below = [&](uint64_t x, unsigned char n) { return ((x - kOnes * n) & ~x & kHigh) != 0; };
  return !below(word, 0x20) && !below(word ^ (kOnes * '"'), 1) && !below(word ^ (kOnes * '\\'), 1);
}

// One value as the record fields see it; a number is only ever a plain whole number here.
enum class Kind { Integer, String, Bool, Null, Object, Array, Other };

class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool failed() const { return failed_; }
  // Something the game does not write itself was read past: an unknown member, a value
  // of another type, one held to its range or cut.
  void Odd() { odd_ = true; }
  bool odd() const { return odd_; }
  bool Fail() {
    failed_ = true;
    return false;
  }

  void SkipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool AtEnd() {
    SkipSpace();
    return p_ == end_;
  }
  // Consumes `c` after any space; false (without failing) when another character is next.
  bool Take(char c) {
    SkipSpace();
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool Expect(char c) { return Take(c) || Fail(); }

  // A list of plain whole numbers without space, as the game and the catalog tool write
  // beat ticks, read in one tight loop. False, with nothing consumed and nothing added,
  // for any other list: the general way reads that one.
  bool PlainNumbers(std::vector<int64_t>& out) {
    const size_t before = out.size();
    const auto other = [&] {
      out.resize(before);
      return false;
    };
    if (p_ == end_ || *p_ != '[') return false;
    const char* q = p_ + 1;
    if (q < end_ && *q == ']') {
      p_ = q + 1;
      return true;
    }
    while (q < end_) {
      const bool negative = *q == '-';
      if (negative) ++q;
      const char* digits = q;
      uint64_t value = 0;  // wraps harmlessly past 18 digits, which are refused below
      while (q < end_ && static_cast<unsigned>(*q - '0') < 10u) value = value * 10 + static_cast<uint64_t>(*q++ - '0');
      const auto count = q - digits;
      if (count == 0 || count > 18 || (count > 1 && *digits == '0') || q == end_) return other();
      out.push_back(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
      if (*q == ']') {
        p_ = q + 1;
        return true;
      }
      if (*q++ != ',') return other();
    }
    return other();
  }

  // How many whole numbers the list ahead starts with, told by its commas: counted only
  // over digits, signs, commas and space, so the count never exceeds the numbers there.
  size_t LeadingNumbers() const {
    size_t numbers = 0;
    bool digit = false;  // since the last comma
    for (const char* q = p_ + 1; q < end_; ++q) {
      const char c = *q;
      if (c >= '0' && c <= '9') {
        digit = true;
      } else if (c == ',' && digit) {
        ++numbers;
        digit = false;
      } else if (c != '-' && c != ' ' && c != '\n' && c != '\r' && c != '\t') {
        break;
      }
    }
    return numbers + (digit ? 1 : 0);
  }

  Kind Peek() {
    SkipSpace();
    if (p_ == end_) return Kind::Other;
    switch (*p_) {
      case '"': return Kind::String;
      case '{': return Kind::Object;
      case '[': return Kind::Array;
      case 't':
      case 'f': return Kind::Bool;
      case 'n': return Kind::Null;
      default: return (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) ? Kind::Integer : Kind::Other;
    }
  }

  // A JSON string, unescaped. Raw control characters, bad escapes, lone surrogates and
  // bytes that are not UTF-8 fail: the text repair's to mend.
  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return Fail();
    for (;;) {
      const char* run = p_;
      while (end_ - p_ >= 8 && PlainWord(p_)) p_ += 8;
      while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
             static_cast<unsigned char>(*p_) < 0x80) {
        ++p_;
      }
      out.append(run, p_);
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return Fail();
      if (static_cast<unsigned char>(*p_) >= 0x80) {
        const size_t length = Utf8SequenceAt(std::string_view(p_, static_cast<size_t>(end_ - p_)), 0);
        if (length == 0) return Fail();
        out.append(p_, length);
        p_ += length;
        continue;
      }
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (++p_ == end_) return Fail();
      const char e = *p_++;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t unit = 0;
          if (!Hex4(unit)) return Fail();
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return Fail();
            p_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return Fail();
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return Fail();
          }
          AppendUtf8(out, unit);
          break;
        }
        default: return Fail();
      }
    }
  }

  // A plain whole number of at most 18 digits: anything else is the general reader's.
  bool Integer(int64_t& out) {
    SkipSpace();
    bool negative = false;
    if (p_ < end_ && *p_ == '-') {
      negative = true;
      ++p_;
    }
    const char* digits = p_;
    uint64_t value = 0;  // wraps harmlessly past 18 digits, which are refused below
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') value = value * 10 + static_cast<uint64_t>(*p_++ - '0');
    const auto count = p_ - digits;
    if (count == 0 || count > 18 || (count > 1 && *digits == '0')) return Fail();
    if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return Fail();
    out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return true;
  }

  bool Bool(bool& out) {
    if (Word("true")) {
      out = true;
      return true;
    }
    if (Word("false")) {
      out = false;
      return true;
    }
    return Fail();
  }
  bool Null() { return Word("null") || Fail(); }

  // Any value, checked and passed over.
  bool Skip(int depth = 0) {
    if (depth > kMostDepth) return Fail();
    switch (Peek()) {
      case Kind::String: return String(scratch_);
      case Kind::Integer: {
        int64_t ignored = 0;
        return Integer(ignored);
      }
      case Kind::Bool: {
        bool ignored = false;
        return Bool(ignored);
      }
      case Kind::Null: return Null();
      case Kind::Object: {
        ++p_;
        if (Take('}')) return true;
        do {
          if (!String(scratch_) || !Expect(':') || !Skip(depth + 1)) return false;
        } while (Take(','));
        return Expect('}');
      }
      case Kind::Array: {
        ++p_;
        if (Take(']')) return true;
        do {
          if (!Skip(depth + 1)) return false;
        } while (Take(','));
        return Expect(']');
      }
      case Kind::Other: break;
    }
    return Fail();
  }

  // The members of an object, each handed to `member(key)`, which reads or skips its
  // value. A member named twice is the general reader's to settle.
  template <typename F>
  bool Members(F&& member) {
    if (!Take('{')) return Fail();
    if (Take('}')) return true;
    do {
      if (!String(key_) || !Expect(':')) return false;
      if (!member(key_)) return Fail();
      if (failed_) return false;
    } while (Take(','));
    return Expect('}');
  }

  // The elements of an array, each handed to `element()`.
  template <typename F>
  bool Elements(F&& element) {
    if (!Take('[')) return Fail();
    if (Take(']')) return true;
    do {
      if (!element() || failed_) return Fail();
    } while (Take(','));
    return Expect(']');
  }

 private:
  // The length of the well-formed UTF-8 sequence ahead, or 0 when it is not one.
  bool Word(std::string_view word) {
    SkipSpace();
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }
  bool Hex4(uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const int digit = HexDigitValue(*p_++);
      if (digit < 0) return false;
      out = out * 16 + static_cast<uint32_t>(digit);
    }
    return true;
  }
  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  const char* p_;
  const char* end_;
  bool failed_ = false;
  bool odd_ = false;
  std::string key_;
  std::string scratch_;
};

// Each known member once; a second one gives up.
class Seen {
 public:
  bool First(int bit) {
    if (bits_ & (1u << bit)) return false;
    bits_ |= 1u << bit;
    return true;
  }

 private:
  uint32_t bits_ = 0;
};

// Wrong-typed values keep the field as it was, as JsonFields does.
bool SkipOdd(Scanner& s) {
  s.Odd();
  return s.Skip();
}
bool ReadInt(Scanner& s, int& field) {
  if (s.Peek() != Kind::Integer) return SkipOdd(s);
  int64_t v = 0;
  if (!s.Integer(v)) return false;
  if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
    field = static_cast<int>(v);
  } else {
    s.Odd();
  }
  return true;
}
bool ReadInt64(Scanner& s, int64_t& field) {
  if (s.Peek() != Kind::Integer) return SkipOdd(s);
  return s.Integer(field);
}
bool ReadString(Scanner& s, std::string& field) {
  if (s.Peek() != Kind::String) return SkipOdd(s);
  return s.String(field);
}
bool ReadBool(Scanner& s, bool& field) {
  if (s.Peek() != Kind::Bool) return SkipOdd(s);
  return s.Bool(field);
}

bool ReadBeat(Scanner& s, BeatData& beat) {
  Seen seen;
  return s.Members([&](std::string_view key) {
    if (key == "start") return seen.First(0) && ReadInt64(s, beat.start);
    if (key == "list") {
      if (!seen.First(1)) return false;
      if (s.Peek() != Kind::Array) return SkipOdd(s);
      // The list is made once at its size: a catalog's ticks are most of its memory.
      beat.list.reserve(s.LeadingNumbers());
      if (s.PlainNumbers(beat.list)) return true;
      return s.Elements([&] {
        if (s.Peek() != Kind::Integer) return SkipOdd(s);  // ticks that are not numbers are skipped
        int64_t tick = 0;
        if (!s.Integer(tick)) return false;
        beat.list.push_back(tick);
        return true;
      });
    }
    return SkipOdd(s);
  });
}

bool ReadSong(Scanner& s, SongData& song) {
  Seen seen;
  int unlock = 0;
  const bool read = s.Members([&](std::string_view key) {
    if (key == "id") return seen.First(0) && ReadInt(s, song.id);
    if (key == "code") return seen.First(1) && ReadString(s, song.code);
    if (key == "name") return seen.First(2) && ReadString(s, song.name);
    if (key == "detail") return seen.First(3) && ReadString(s, song.detail);
    if (key == "urlAudio") return seen.First(4) && ReadString(s, song.urlAudio);
    if (key == "updateTime") return seen.First(5) && ReadString(s, song.updateTime);
    if (key == "beat") {
      if (!seen.First(6)) return false;
      if (s.Peek() != Kind::Object) return SkipOdd(s);
      song.beat.emplace();
      return ReadBeat(s, *song.beat);
    }
    if (key == "isLocal") return seen.First(7) && ReadBool(s, song.isLocal);
    if (key == "bestScore") return seen.First(8) && ReadInt(s, song.bestScore);
    if (key == "isMusicBackground") return seen.First(9) && ReadBool(s, song.isMusicBackground);
    if (key == "unlockType") return seen.First(10) && ReadInt(s, unlock);
    if (key == "unlockValue") return seen.First(11) && ReadInt(s, song.unlockValue);
    if (key == "star") return seen.First(12) && ReadInt(s, song.star);
    return SkipOdd(s);
  });
  if (!read) return false;
  bool cut = TextBounds::Cut(song.code, TextBounds::kCodeChars, TextBounds::kCodeBytes);
  cut |= TextBounds::Cut(song.name, TextBounds::kNameChars, TextBounds::kNameBytes);
  cut |= TextBounds::Cut(song.detail, TextBounds::kDetailChars, TextBounds::kDetailBytes);
  if (unlock >= static_cast<int>(UnlockType::NONE) && unlock <= static_cast<int>(UnlockType::ADS)) {
    song.unlockType = static_cast<UnlockType>(unlock);
  } else {
    cut = true;
  }
  const int bestScore = song.bestScore, unlockValue = song.unlockValue, star = song.star;
  song.HoldToRange();
  if (cut || bestScore != song.bestScore || unlockValue != song.unlockValue || star != song.star) s.Odd();
  return true;
}

// A song array as SongData::ListFromJsonValue reads it: elements that are not objects
// are passed over, and a member that is not an array is an empty list.
bool ReadList(Scanner& s, SongData::List& songs) {
  if (s.Peek() != Kind::Array) return SkipOdd(s);
  return s.Elements([&] {
    if (s.Peek() != Kind::Object) return SkipOdd(s);
    auto song = std::make_shared<SongData>();
    if (!ReadSong(s, *song)) return false;
    songs.push_back(std::move(song));
    return true;
  });
}

bool ReadCount(Scanner& s, std::optional<int64_t>& field) {
  if (s.Peek() != Kind::Integer) return SkipOdd(s);
  int64_t v = 0;
  if (!s.Integer(v)) return false;
  field = v;
  return true;
}

}  // namespace

std::optional<SongListReader::Document> SongListReader::Read(std::string_view text) {
  Scanner s(text);
  Document d;
  if (s.Peek() != Kind::Object) return std::nullopt;
  d.isObject = true;
  Seen seen;
  const bool read = s.Members([&](std::string_view key) {
    if (key == "playCount") return seen.First(0) && ReadCount(s, d.playCount);
    if (key == "money") return seen.First(1) && ReadCount(s, d.money);
    if (key == "tracks") return seen.First(2) && ReadList(s, d.tracks.emplace());
    if (key == "songList") {
      if (!seen.First(3)) return false;
      if (s.Peek() == Kind::Null) {
        d.songListNull = true;
        s.Odd();
        return s.Null();
      }
      return ReadList(s, d.songList.emplace());
    }
    if (key == "keptSongs") return seen.First(4) && ReadList(s, d.keptSongs.emplace());
    return SkipOdd(s);
  });
  if (!read || s.failed() || !s.AtEnd()) return std::nullopt;
  d.asWritten = !s.odd();
  return d;
}

}  // namespace tovo
