// Text, TextList and Archive: reading rules, growth steps and the serialised form.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/archive.h"
#include "foundation/text.h"
#include "foundation/text_list.h"
#include "support/allocation_faults.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Entries = std::vector<std::pair<std::string, int32_t>>;

// Copies the bytes out, so a comparison checks content rather than addresses and the result does
// not depend on the archive's own buffer.
Bytes ArchiveBytes(const Archive& archive) {
    return Bytes(archive.Start(), archive.Start() + archive.Size());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Spells a number as the archive stores it: four bytes, most significant first. Each cast keeps
// the low eight bits of the shifted value, so 300 becomes 0, 0, 1, 44. Signed values are passed as
// their two's complement pattern, -1 as 0xFFFFFFFF.
Bytes Number(uint32_t n) {
    return {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
            static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
}

Bytes Chars(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Reads through CStr, so a text without a buffer and an assigned empty one give the same entry.
// Comparing two lists this way checks order, texts and values, but not capacity.
Entries EntriesOf(const TextList& list) {
    Entries entries;
    for (int i = 0; i < list.Count(); ++i) entries.emplace_back(list.CStr(i), list.Value(i));
    return entries;
}

// ---- Text ----

TEST(Text, NeverAssignedReadsEmptyButIsNotEqualToEmpty) {
    Text text;
    EXPECT_STREQ(text.CStr(), "");
    // On char pointers EXPECT_EQ compares addresses: a text without a buffer hands out the shared
    // kEmptyText, while Data() shows the null underneath.
    EXPECT_EQ(text.CStr(), kEmptyText);
    EXPECT_EQ(text.Data(), nullptr);
    EXPECT_FALSE(text.Equals(""));

    // Assigning "" creates a buffer although the capacity stays 0, because capacity does not count
    // the terminator. From here on the text equals "".
    ASSERT_TRUE(text.Assign(""));
    EXPECT_NE(text.Data(), nullptr);
    EXPECT_EQ(text.Capacity(), 0);
    EXPECT_EQ(text.Length(), 0);
    EXPECT_TRUE(text.Equals(""));

    // Clear goes back to the state without a buffer, not to an assigned empty text, so the
    // comparison with "" fails again.
    text.Clear();
    EXPECT_EQ(text.Data(), nullptr);
    EXPECT_FALSE(text.Equals(""));
}

TEST(Text, EqualsIsExactAndCaseSensitive) {
    Text text;
    text.Assign("Unit");
    EXPECT_TRUE(text.Equals("Unit"));
    EXPECT_FALSE(text.Equals("unit"));
    EXPECT_FALSE(text.Equals("Uni"));
    EXPECT_FALSE(text.Equals("Units"));
    EXPECT_FALSE(text.Equals(nullptr));
}

TEST(Text, AssignOfItsOwnBytesKeepsThem) {
    Text text;
    text.Assign("hello");
    // Kept to show that assigning the text's own start leaves the buffer at the same address.
    const char* data = text.Data();
    ASSERT_TRUE(text.Assign(text.Data()));
    EXPECT_EQ(text.Data(), data);
    EXPECT_STREQ(text.CStr(), "hello");

    // A tail of the text itself must not be read after it was freed.
    ASSERT_TRUE(text.Assign(text.Data() + 2));
    EXPECT_STREQ(text.CStr(), "llo");
    EXPECT_EQ(text.Length(), 3);
}

TEST(Text, AppendOfItsOwnBytesSurvivesTheGrow) {
    Text text;
    text.Assign("abc");
    // The buffer must be exactly full here. Only then does the append have to grow while its
    // source still points into the old buffer, which is the case under test.
    ASSERT_EQ(text.Capacity(), 3);
    ASSERT_TRUE(text.AppendCStr(text.CStr()));
    EXPECT_STREQ(text.CStr(), "abcabc");
    EXPECT_EQ(text.Capacity(), 3 + Text::kGrowStep);
}

struct GrowthCase {
    const char* name;
    std::string initial;  // assigned first ("" with assign=false: never assigned)
    bool assign;
    int appended;
    // Counted in characters without the terminator, as Text::Capacity reports it.
    int expectedCapacity;
};

// A text without a buffer gets exactly the appended size. After that the capacity rises by whole
// steps of 1024 until the new bytes fit: 3000 bytes on a full ten need three steps, 10 + 3 * 1024
// = 3082, and 1025 bytes need two, 10 + 2 * 1024 = 2058. Exactly 1024 still fits in one step,
// giving 1034.
TEST(Text, AppendGrowsInStepsOf1024) {
    const std::vector<GrowthCase> cases = {
        {"first append allocates exactly", "", false, 5, 5},
        {"first append of nothing", "", false, 0, 0},
        {"fits in the free room", "abc", true, 0, 3},
        {"one byte over a full buffer", "abcde", true, 1, 5 + 1024},
        {"3000 bytes into a full ten", "0123456789", true, 3000, 3082},
        {"exactly one step", "0123456789", true, 1024, 1034},
        {"one byte past one step", "0123456789", true, 1025, 2058},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        Text text;
        if (c.assign) {
            ASSERT_TRUE(text.Assign(c.initial.c_str()));
        }
        // Even with a count of 0 the pointer passed on is not null, so the zero cases test an
        // empty append and not a null source.
        std::string tail(static_cast<size_t>(c.appended), 'x');
        ASSERT_TRUE(text.Append(tail.data(), c.appended));
        EXPECT_EQ(text.Capacity(), c.expectedCapacity);
        EXPECT_EQ(std::string(text.CStr()), c.initial + tail);
        EXPECT_EQ(text.Length(), static_cast<int>(c.initial.size()) + c.appended);
    }
}

TEST(Text, AppendStopsWithoutBytesOrRoom) {
    Text never;
    EXPECT_FALSE(never.Append("abc", -1));
    EXPECT_FALSE(never.Append(nullptr, 3));
    // The first grow cannot be had: nothing is written and the text keeps no buffer.
    EXPECT_FALSE(never.Append("abc", INT_MAX));
    EXPECT_EQ(never.Data(), nullptr);
    EXPECT_FALSE(never.Assign(nullptr));

    Text text;
    text.Assign("keep");
    // Grow reports refusal as 0. A negative amount is refused, and so is INT_MAX, which added to
    // the present capacity of 4 would not fit in an int. Both must leave the old buffer and its
    // text as they were.
    EXPECT_EQ(text.Grow(-1), 0);
    EXPECT_EQ(text.Grow(INT_MAX), 0);
    EXPECT_STREQ(text.CStr(), "keep");
    EXPECT_EQ(text.Capacity(), 4);
}

// ---- TextList ----

TEST(TextList, EntriesOutsideTheListReadAsEmptyAndZero) {
    TextList list;
    EXPECT_STREQ(list.CStr(0), "");
    ASSERT_TRUE(list.Add("a", 1));
    ASSERT_TRUE(list.Add("b", 2));
    ASSERT_TRUE(list.Add("c", 3));
    // Index 3 equals the count and is the first one outside. Index 5 lies within the ten slots
    // allocated by the first Add but holds no entry, so the limit has to be the count and not the
    // capacity.
    for (int index : {3, 5, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(list.CStr(index), "");
        EXPECT_EQ(list.Value(index), 0);
    }
    EXPECT_STREQ(list.CStr(2), "c");
    EXPECT_EQ(list.Value(2), 3);
}

TEST(TextList, WritesOutsideTheListChangeNothing) {
    TextList list;
    list.Add("a", 1);
    // Index 1 equals the count: SetText replaces existing entries and does not append.
    EXPECT_FALSE(list.SetText(1, "x"));
    EXPECT_FALSE(list.SetText(-1, "x"));
    list.SetValue(1, 9);
    list.SetValue(-1, 9);
    EXPECT_STREQ(list.CStr(1), "");
    EXPECT_EQ(list.Value(1), 0);

    EXPECT_TRUE(list.SetText(0, "changed"));
    list.SetValue(0, -4);
    EXPECT_STREQ(list.CStr(0), "changed");
    EXPECT_EQ(list.Value(0), -4);
}

// Ten slots first, then as many again as the list has: 10, 20, 40, 80.
TEST(TextList, GrowsGeometricallyAndKeepsOrder) {
    TextList list;
    EXPECT_EQ(list.Capacity(), 0);
    for (int i = 0; i < 41; ++i) {
        ASSERT_TRUE(list.Add(std::to_string(i).c_str(), i * 100));
        // Here i is the number of entries before the push, so the capacity changes on the 11th,
        // 21st and 41st push. 41 pushes are the fewest that reach 80.
        int expected = i < 10 ? 10 : (i < 20 ? 20 : (i < 40 ? 40 : 80));
        EXPECT_EQ(list.Capacity(), expected) << "after push " << i + 1;
    }
    ASSERT_EQ(list.Count(), 41);
    for (int i = 0; i < 41; ++i) {
        EXPECT_STREQ(list.CStr(i), std::to_string(i).c_str());
        EXPECT_EQ(list.Value(i), i * 100);
    }
    // Clear gives up the slots as well as the entries, so the capacity returns to 0.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_STREQ(list.CStr(0), "");
}

TEST(TextList, AddCopiesAndPushTakesOwnership) {
    char source[] = "original";
    TextList list;
    list.Add(source, 1);
    // Changing the source after Add shows that the list holds its own copy of the characters.
    source[0] = 'X';
    EXPECT_STREQ(list.CStr(0), "original");

    // Push stores this very object, as the address check below shows. The list owns it from then
    // on, so the test must not delete it.
    Text* item = new Text;
    item->Assign("owned");
    ASSERT_TRUE(list.Push(item, 2));
    EXPECT_EQ(&list.At(1), item);
    EXPECT_FALSE(list.Push(nullptr, 3));
    EXPECT_EQ(list.Count(), 2);
}

}  // namespace

// Releases of the objects a test watches: the allocator's release watcher notes
// each, so a test sees which of them were destroyed.
namespace {
// Upper limit for the objects one test can watch. The array is filled without a bounds check, so a
// test with more entries needs a larger value here.
constexpr int kWatchedSize = 8;
const void* g_watched[kWatchedSize];
int g_watchedCount = 0;
int g_watchedReleased = 0;

// Counts a release only if the address is in the table, so other blocks freed meanwhile do not
// matter. The slot is cleared on a match, which keeps an address that is reused and freed again
// from counting twice. It allocates nothing itself, as it is called from within a release.
void NoteRelease(void* p) {
    for (int i = 0; i < g_watchedCount; ++i) {
        if (g_watched[i] == p) {
            g_watched[i] = nullptr;
            ++g_watchedReleased;
        }
    }
}
}  // namespace

namespace {

TEST(TextList, DeletingThroughTheRootDestroysEverything) {
    // Held by its base type so that the delete below has to reach the TextList destructor through
    // BaseObject.
    BaseObject* object = new TextList;
    TextList* list = static_cast<TextList*>(object);
    list->Add("one", 1);
    list->Add(std::string(2000, 'y').c_str(), 2);
    ASSERT_EQ(list->Count(), 2);
    g_watchedCount = 0;
    g_watchedReleased = 0;
    // The addresses have to be noted before the delete, since At cannot be called on the list
    // afterwards.
    for (int i = 0; i < list->Count(); ++i) g_watched[g_watchedCount++] = &list->At(i);
    // Installed just around the delete, so releases made while the list was being filled are not
    // seen. The previous watcher is put back before the checks run.
    ReleaseWatcher previous = SetReleaseWatcher(NoteRelease);
    delete object;
    SetReleaseWatcher(previous);
    EXPECT_EQ(g_watchedReleased, 2);
    // Empties the table, so that the noted addresses, now stale, cannot match a later release.
    g_watchedCount = 0;
}

// ---- Serialised form ----

TEST(Serialize, ListWithOneEntryByteForByte) {
    TextList list;
    list.Add("ab", 7);
    Archive archive(true);
    list.Serialize(archive);
    // The layout is the entry count, then for each entry its value, its text length and the text
    // bytes. Here that is count 1, value 7, length 2 and "ab", 14 bytes in all.
    EXPECT_EQ(ArchiveBytes(archive), (Bytes{0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 2, 0x61, 0x62}));
}

TEST(Serialize, TextIsItsLengthAndBytesWithoutTerminator) {
    struct Case {
        const char* name;
        bool assign;
        std::string content;
        Bytes expected;
    };
    // The first two cases give the same four zero bytes, so the difference between a missing
    // buffer and an empty text is not stored. 300 is there because its length needs more than one
    // byte.
    const std::vector<Case> cases = {
        {"never assigned", false, "", {0, 0, 0, 0}},
        {"assigned empty", true, "", {0, 0, 0, 0}},
        {"five bytes", true, "hello", Concat({Number(5), Chars("hello")})},
        {"300 bytes", true, std::string(300, 'z'), Concat({Number(300), Bytes(300, 'z')})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text text;
        if (c.assign) text.Assign(c.content.c_str());
        Archive archive(true);
        text.Serialize(archive);
        EXPECT_EQ(ArchiveBytes(archive), c.expected);
    }
}

TEST(Serialize, NegativeValuesAndEmptyTextsAreKept) {
    TextList list;
    list.Add("", -1);
    list.Add("x", INT32_MIN);
    Archive archive(true);
    list.Serialize(archive);
    // An empty text still takes up a full entry: its value, then a length of 0 with no bytes after
    // it.
    EXPECT_EQ(ArchiveBytes(archive),
              Concat({Number(2), Number(0xFFFFFFFF), Number(0), Number(0x80000000), Number(1), Chars("x")}));
}

TEST(Serialize, ListRoundTripsThroughSeveralArchiveSteps) {
    TextList original;
    original.Add("", 0);
    original.Add("ab", 7);
    original.Add(std::string(1500, 'q').c_str(), -3);
    // Brings the stored form to 9920 bytes, so that writing has to enlarge the archive repeatedly;
    // the size check below guards that condition.
    for (int i = 0; i < 500; ++i) original.Add(("entry " + std::to_string(i)).c_str(), i);

    Archive stored(true);
    original.Serialize(stored);
    ASSERT_GT(stored.Size(), 2 * Archive::kGrowStep);

    Archive reading(stored.Start(), stored.Size());
    ASSERT_FALSE(reading.IsStoring());
    TextList loaded;
    // Loading must replace what the list holds, not add to it, so this entry may not appear in the
    // result.
    loaded.Add("replaced by the load", 99);
    loaded.Serialize(reading);
    EXPECT_EQ(EntriesOf(loaded), EntriesOf(original));
    EXPECT_EQ(reading.Remaining(), 0);
}

TEST(Serialize, TextRoundTrip) {
    Text original;
    // Control characters must come back unchanged. A zero byte cannot be part of this test,
    // because Assign takes a zero-terminated string.
    original.Assign("line with\tbytes \x01\x7f");
    Archive stored(true);
    original.Serialize(stored);
    Archive reading(stored.Start(), stored.Size());
    Text loaded;
    loaded.Assign("old");
    loaded.Serialize(reading);
    EXPECT_STREQ(loaded.CStr(), original.CStr());
    EXPECT_EQ(loaded.Length(), original.Length());
}

// ---- Loading damaged archives ----

// A truncated text keeps the bytes that are there; a missing or zero length leaves no buffer.
TEST(LoadTruncated, Text) {
    struct Case {
        const char* name;
        Bytes archive;
        bool hasBuffer;
        std::string expected;
        int remaining;  // bytes left unread after the load
    };
    // A length that is cut short is not consumed, so its three bytes remain unread. A length
    // larger than the rest is cut down to what is there: 0xFFFFFFFF followed by three bytes loads
    // "abc".
    const std::vector<Case> cases = {
        {"empty archive", {}, false, "", 0},
        {"length cut short", {0, 0, 0}, false, "", 3},
        {"zero length", Number(0), false, "", 0},
        {"length without bytes", Number(5), false, "", 0},
        {"bytes cut short", Concat({Number(5), Chars("he")}), true, "he", 0},
        {"huge length", Concat({Number(0xFFFFFFFF), Chars("abc")}), true, "abc", 0},
        {"complete", Concat({Number(2), Chars("okextra")}), true, "ok", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Archive archive(c.archive.data(), static_cast<int>(c.archive.size()));
        Text text;
        text.Assign("previous");
        text.Serialize(archive);
        // Checked separately because CStr reads as "" both with an empty buffer and with none.
        EXPECT_EQ(text.Data() != nullptr, c.hasBuffer);
        EXPECT_EQ(std::string(text.CStr()), c.expected);
        EXPECT_EQ(archive.Remaining(), c.remaining);
    }
}

// Entries whose value and length are there are loaded, with the bytes that
// remain; loading stops at the first entry whose numbers are missing.
TEST(LoadTruncated, TextList) {
    // One complete entry of 4 + 4 + 2 = 10 bytes, which is why the case with one entry too many
    // leaves 10 unread.
    const Bytes first = Concat({Number(7), Number(2), Chars("ab")});
    struct Case {
        const char* name;
        Bytes archive;
        Entries expected;
        int remaining;  // bytes left unread after the load
    };
    // With "length cut short" the value 7 has already been read when the length fails, so no entry
    // is added and two bytes remain. A complete length without bytes does add an entry, with an
    // empty text. A huge count does no harm to the result: loading ends when the next entry's
    // numbers are missing.
    const std::vector<Case> cases = {
        {"empty archive", {}, {}, 0},
        {"count cut short", {0, 0, 1}, {}, 3},
        {"count without entries", Number(2), {}, 0},
        {"value without length", Concat({Number(1), Number(7)}), {}, 0},
        {"length cut short", Concat({Number(1), Number(7), {0, 0}}), {}, 2},
        {"bytes cut short", Concat({Number(1), Number(7), Number(5), Chars("ab")}), {{"ab", 7}}, 0},
        {"length without bytes", Concat({Number(1), Number(7), Number(5)}), {{"", 7}}, 0},
        {"second entry cut", Concat({Number(2), first, Number(9), Number(0xFFFFFFFF), Chars("x")}),
         {{"ab", 7}, {"x", 9}}, 0},
        {"huge count", Concat({Number(0xFFFFFFFF), first}), {{"ab", 7}}, 0},
        {"more entries than counted", Concat({Number(1), first, first}), {{"ab", 7}}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Archive archive(c.archive.data(), static_cast<int>(c.archive.size()));
        TextList list;
        // Must be gone after every case, even when the archive is empty and nothing can be loaded.
        list.Add("previous", 1);
        list.Serialize(archive);
        EXPECT_EQ(EntriesOf(list), c.expected);
        EXPECT_EQ(archive.Remaining(), c.remaining);
    }
}

TEST(Archive, SeekStaysInsideTheWrittenBytes) {
    const Bytes ten(10, 'a');
    struct Case {
        const char* name;
        int before;  // read position set first, from the start
        int offset;
        int origin;
        int expected;
    };
    // The target is held between 0 and the 10 bytes present: from the end, 10 - 2 = 8, and 4 - 100
    // becomes 0. With INT_MAX the sum 4 + INT_MAX does not fit in an int and must still end at 10.
    const std::vector<Case> cases = {
        {"from start", 0, 3, Archive::kFromStart, 3},
        {"from current", 4, 3, Archive::kFromCurrent, 7},
        {"from end", 4, -2, Archive::kFromEnd, 8},
        {"past the end", 4, 100, Archive::kFromCurrent, 10},
        {"huge offset", 4, INT_MAX, Archive::kFromCurrent, 10},
        {"before the start", 4, -100, Archive::kFromCurrent, 0},
        {"unknown origin 0", 4, 1, 0, 0},
        {"unknown origin 4", 4, 1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Archive archive(ten.data(), static_cast<int>(ten.size()));
        archive.Seek(c.before, Archive::kFromStart);
        EXPECT_EQ(archive.Seek(c.offset, c.origin), c.expected);
        // For an unknown origin the test fixes just the return value 0 and leaves open where the
        // read position ends up.
        if (c.origin >= Archive::kFromStart && c.origin <= Archive::kFromEnd) {
            EXPECT_EQ(archive.Remaining(), 10 - c.expected);
        }
    }
    // With nothing written, start and end coincide, so each target is held at 0.
    Archive empty(true);
    EXPECT_EQ(empty.Seek(5, Archive::kFromStart), 0);
}

TEST(Archive, ReadCopiesAtMostWhatRemains) {
    const Bytes five = Chars("12345");
    Archive archive(five.data(), 5);
    // Zero-filled so that the five bytes read are followed by a terminator for the string
    // comparison.
    char buffer[8] = {};
    EXPECT_EQ(archive.Read(buffer, 3), 3);
    // Two bytes are left after the first read, so a request for 8 delivers 2. A further read
    // returns 0 and leaves the buffer as it was.
    EXPECT_EQ(archive.Read(buffer + 3, 8), 2);
    EXPECT_EQ(archive.Read(buffer, 1), 0);
    EXPECT_STREQ(buffer, "12345");
    // Starts at 1 so that the final check proves the failed read sets the number to 0.
    uint32_t number = 1;
    EXPECT_FALSE(archive.ReadNumber(&number));
    EXPECT_EQ(number, 0u);
}

}  // namespace
