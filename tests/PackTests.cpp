/*
 * Checks how a folder's manifest.json becomes a vd::Pack. Tests of readPackManifest cover which
 * files are accepted at all; tests of readPack cover which fields, sounds and sources are taken
 * and what replaces missing or odd values. Others cover when refreshPack replaces a loaded pack
 * and how decodeBase64 treats malformed text. Most write a manifest into a fresh folder, read it
 * back and compare; where the exact bytes matter, the file is put together by hand.
 */
#include "PackFixtures.h"

#include "packs/Favourites.h"
#include "packs/Pack.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// GoogleTest makes a new fixture object for each test, so the packs folder is emptied before each
// one.
class PackReading : public ::testing::Test
{
protected:
    juce::File packs = vdtest::freshFolder ("pack-reading");

    // Each call writes to the same "Pack" folder, so a second call in a test replaces the manifest
    // of the first. The result can be null, so callers assert it before use.
    std::unique_ptr<vd::Pack> readWith (const juce::String& members)
    {
        return vd::readPack (vdtest::writePack (packs, "Pack", vdtest::manifestWith (members)));
    }
};

TEST_F (PackReading, KeepsOnlySampleFilesInsideThePack)
{
    // The file outside really exists, so the entries that lead to it are dropped for leaving the
    // pack and not for a missing target.
    const auto outside = vdtest::freshFolder ("pack-reading-outside");
    outside.getChildFile ("kick.wav").create();
    const auto pack = packs.getChildFile ("Pack");
    pack.getChildFile ("sub").createDirectory();
    pack.getChildFile ("sub/kick.wav").create();
    // "out" and "link.wav" lead out of the pack, while "inner" leads to a folder within it: links
    // as such are allowed, and only where they end decides.
    ASSERT_TRUE (outside.createSymbolicLink (pack.getChildFile ("out"), true));
    ASSERT_TRUE (outside.getChildFile ("kick.wav").createSymbolicLink (pack.getChildFile ("link.wav"), true));
    ASSERT_TRUE (pack.getChildFile ("sub").createSymbolicLink (pack.getChildFile ("inner"), true));

    // keptAs is the expected path below the pack, or null for a dropped entry. Backslashes become
    // slashes and doubled slashes collapse, but a "." or ".." part is refused even where the path
    // would stay inside, as in sub/../kick.wav. "out/missing/deeper.wav" does not exist, so its
    // existing parent link must give it away. "inner/kick.wav" keeps the link's name instead of
    // the resolved one.
    const struct { const char* file; const char* keptAs; } cases[] = {
        { "kick.wav", "kick.wav" },
        { "sub\\\\kick.wav", "sub/kick.wav" },
        { "sub/missing.wav", "sub/missing.wav" },
        { "sub//kick.wav", "sub/kick.wav" },
        { "inner/kick.wav", "inner/kick.wav" },
        { "~kick.wav", "~kick.wav" },
        { "..", nullptr },
        { "../Other/kick.wav", nullptr },
        { "sub/../kick.wav", nullptr },
        { "sub\\\\..\\\\..\\\\x.wav", nullptr },
        { "./kick.wav", nullptr },
        { "", nullptr },
        { "/etc/passwd", nullptr },
        { "C:\\\\Windows\\\\x.wav", nullptr },
        { "out/kick.wav", nullptr },
        { "out/missing/deeper.wav", nullptr },
        { "link.wav", nullptr },
    };

    juce::StringArray samples;

    // The index serves as the id, so a sound can be matched to its case after others have been
    // dropped.
    for (int i = 0; i < (int) std::size (cases); ++i)
        samples.add ("{ \"id\": \"" + juce::String (i) + "\", \"file\": \"" + cases[i].file + "\" }");

    samples.add ("{ \"id\": \"no file\" }");
    // writePack does not empty an existing folder, so the links and files made above stay in
    // place.
    vdtest::writePack (packs, "Pack", vdtest::manifestWith ("\"samples\": [" + samples.joinIntoString (",") + "]"));
    const auto read = vd::readPack (pack);
    ASSERT_NE (read, nullptr);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto found = std::find_if (read->sounds.begin(), read->sounds.end(),
                                         [&] (const vd::Sound& s) { return s.id == juce::String (i); });
        SCOPED_TRACE (cases[i].file);

        if (cases[i].keptAs == nullptr)
            EXPECT_EQ (found, read->sounds.end());
        else if (found == read->sounds.end())
            ADD_FAILURE() << "dropped";
        else
            EXPECT_EQ (found->file.getFullPathName(), pack.getFullPathName() + "/" + cases[i].keptAs);
    }

    // The loop looks up numbered ids only; this total also shows that the entry without a file was
    // dropped.
    EXPECT_EQ (read->sounds.size(), 6u);
}

TEST_F (PackReading, ReadsPackFieldsAndTheirDefaults)
{
    // The manifest's name differs from the folder's on purpose: the folder's name wins. The length
    // is cut from 2000.7 to 2000, the text "2" is read as a number, and the empty second track
    // still yields an empty name. The waveform gP8A decodes to the bytes 80 ff 00 in hex, which
    // are -128, -1 and 0 when signed.
    const auto pack = readWith ("\"name\": \"Manifest Name\", \"id\": \"p1\", \"created\": \"2024-05-01T10:00:00\", \"bars\": 8,"
                                "\"quality\": \"best\", \"tracks\": [ { \"file\": \"a.wav\", \"path\": \"/music/a.wav\" }, {} ],"
                                "\"samples\": [ { \"id\": \"s\", \"category\": \"bass_loop\", \"section\": \"loop\", \"key\": \"A\","
                                "\"file\": \"s.wav\", \"length_ms\": 2000.7, \"bars\": \"2\", \"bpm\": 120.5, \"waveform\": \"gP8A\" } ]");
    ASSERT_NE (pack, nullptr);
    EXPECT_EQ (pack->name, "Pack");
    EXPECT_EQ (pack->id, "p1");
    EXPECT_EQ (pack->created, "2024-05-01T10:00:00");
    EXPECT_EQ (pack->bars, 8);
    EXPECT_EQ (pack->quality, "best");
    EXPECT_EQ (pack->tracks, juce::StringArray ({ "a.wav", "" }));
    EXPECT_FALSE (pack->isFavourites);
    ASSERT_EQ (pack->sounds.size(), 1u);

    const auto& sound = pack->sounds[0];
    EXPECT_EQ (sound.category, "bass_loop");
    EXPECT_EQ (sound.key, "A");
    EXPECT_EQ (sound.lengthMs, 2000);
    EXPECT_EQ (sound.bars, 2);
    EXPECT_DOUBLE_EQ (sound.bpm, 120.5);
    EXPECT_EQ (sound.waveform, (std::vector<std::int8_t> { -128, -1, 0 }));
    EXPECT_EQ (sound.packFolder, pack->folder);
    EXPECT_EQ (sound.packName, "Pack");

    // "BEST" is not "best", so the quality falls back to "fast". Missing bars mean 4 for a pack
    // but 0 for a sound.
    const auto defaults = readWith ("\"quality\": \"BEST\", \"samples\": [ { \"file\": \"x.wav\" } ]");
    ASSERT_NE (defaults, nullptr);
    EXPECT_EQ (defaults->bars, 4);
    EXPECT_EQ (defaults->quality, "fast");
    EXPECT_TRUE (defaults->id.isEmpty());
    EXPECT_EQ (defaults->sounds[0].bars, 0);
    EXPECT_TRUE (defaults->sounds[0].waveform.empty());

    // A null member is present, so it gives 0 and not the default of 4 for a missing one.
    const auto nullBars = readWith ("\"bars\": null");
    ASSERT_NE (nullBars, nullptr);
    EXPECT_EQ (nullBars->bars, 0);
}

TEST_F (PackReading, TakesSourcesFromStemsOriginalsOrTracks)
{
    // The first source has usable stems, so its path is ignored; "Bass" fails on its capital and
    // vocals on its number. The second prefers original to path, and the third falls back to path
    // because its original is not text. Stems in an array and a bare 5 give nothing. With sources
    // present, the track's path is not used.
    const auto fromSources = readWith (
        "\"tracks\": [ { \"file\": \"t.wav\", \"path\": \"/t.wav\" } ],"
        "\"sources\": [ { \"stems\": { \"drums\": \"/d.wav\", \"Bass\": \"/b.wav\", \"vocals\": 3, \"other\": \"/o.wav\" }, \"path\": \"/ignored.wav\" },"
        "               { \"path\": \"/decoded.wav\", \"original\": \"/song.m4a\" },"
        "               { \"path\": \"/plain.wav\", \"original\": 7 },"
        "               { \"stems\": [ \"/d.wav\" ] }, 5 ]");
    ASSERT_NE (fromSources, nullptr);
    // The second text is the stem's name, empty for a whole song.
    const vdtest::TextPairs expected {
        { "/d.wav", "drums" }, { "/o.wav", "other" }, { "/song.m4a", "" }, { "/plain.wav", "" }
    };
    EXPECT_EQ (vdtest::pairsOf (fromSources->sources), expected);

    // An empty sources list still counts as present, so the tracks are not used instead.
    const auto emptySources = readWith ("\"sources\": [], \"tracks\": [ { \"path\": \"/t.wav\" } ]");
    ASSERT_NE (emptySources, nullptr);
    EXPECT_TRUE (emptySources->sources.isEmpty());

    // Without sources the track paths serve. The second track's path is not text, so it adds no
    // source, yet it keeps its place in tracks with an empty name.
    const auto fromTracks = readWith ("\"tracks\": [ { \"file\": \"song.wav\", \"path\": \"/music/song.wav\" }, { \"path\": 1 } ]");
    ASSERT_NE (fromTracks, nullptr);
    EXPECT_EQ (fromTracks->tracks, juce::StringArray ({ "song.wav", "" }));
    EXPECT_EQ (vdtest::pairsOf (fromTracks->sources), (vdtest::TextPairs { { "/music/song.wav", "" } }));
}

TEST_F (PackReading, ClampsRequestedCountsAndSkipsNonNumbers)
{
    // Numbers are cut to whole ones and held within 0 to 64; text and booleans are left out.
    // 4294967301 is 2^32 + 5, which would wrap to 5 if narrowed to 32 bits before clamping.
    const auto pack = readWith ("\"requested\": { \"kick\": 100, \"snare_clap\": -3, \"perc\": 2.9, \"bass\": \"5\","
                                "\"chord\": true, \"vocal\": 12, \"fx\": 1e300, \"fx_loop\": 4294967301 }");
    ASSERT_NE (pack, nullptr);
    const std::pair<const char*, int> counts[] = {
        { "kick", 64 }, { "snare_clap", 0 }, { "perc", 2 }, { "vocal", 12 }, { "fx", 64 }, { "fx_loop", 64 }
    };

    for (const auto& [category, count] : counts)
        EXPECT_EQ (pack->requested[category], juce::var (count)) << category;

    EXPECT_FALSE (pack->requested.contains ("bass"));
    EXPECT_FALSE (pack->requested.contains ("chord"));
    EXPECT_EQ (pack->requested.size(), 6);
}

TEST_F (PackReading, ARefreshReadsAnotherPackOrTheFavouritesAgainAndDropsAGoneOne)
{
    const auto a = vdtest::writePack (packs, "A", vdtest::manifestWith (R"("name": "A")"));
    const auto b = vdtest::writePack (packs, "B", vdtest::manifestWith (R"("name": "B")"));
    std::unique_ptr<vd::Pack> pack;

    EXPECT_TRUE (vd::refreshPack (pack, a));
    ASSERT_NE (pack, nullptr);
    // The same folder must report no change and leave the loaded object in place, so pointers into
    // it stay valid.
    const auto* first = pack.get();
    EXPECT_FALSE (vd::refreshPack (pack, a));
    EXPECT_EQ (pack.get(), first);

    EXPECT_TRUE (vd::refreshPack (pack, b));
    ASSERT_NE (pack, nullptr);
    EXPECT_EQ (pack->name, "B");

    // The Favourites change behind the page: they are read every time.
    for (int twice = 0; twice < 2; ++twice)
    {
        EXPECT_TRUE (vd::refreshPack (pack, vd::favouritesFolder()));
        ASSERT_NE (pack, nullptr);
        EXPECT_TRUE (pack->isFavourites);
    }

    // Covers a folder that does not exist and a File with no path.
    for (const auto& gone : { packs.getChildFile ("Gone"), juce::File() })
    {
        // Loaded anew each round, because the drop counts as a change only when there was a pack
        // to lose.
        pack = vd::readPack (a);
        EXPECT_TRUE (vd::refreshPack (pack, gone));
        EXPECT_EQ (pack, nullptr);
    }
}

TEST (PackManifest, IsValidOnlyAsARegularFileWithTheExactFormatWithinTheSizeLimit)
{
    const auto packs = vdtest::freshFolder ("pack-manifest");
    const std::pair<const char*, bool> texts[] = {
        { "{ \"format\": \"vendaro-pack\" }", true },
        { "{ \"format\": \"Vendaro-Pack\" }", false },
        { "{ \"format\": \"vendaro-favourites\" }", false },
        { "{ \"id\": \"x\" }", false },
        { "[ \"vendaro-pack\" ]", false },
        { "not json", false },
        { "", false },
    };

    // Each text overwrites the manifest of the same folder "P".
    for (const auto& [text, valid] : texts)
        EXPECT_EQ (vd::readPackManifest (vdtest::writePack (packs, "P", text)).isObject(), valid) << text;

    EXPECT_TRUE (vd::readPackManifest ({}).isVoid());
    EXPECT_TRUE (vd::readPackManifest (packs.getChildFile ("missing")).isVoid());

    const auto directory = packs.getChildFile ("Directory");
    directory.getChildFile ("manifest.json").createDirectory();
    EXPECT_TRUE (vd::readPackManifest (directory).isVoid());

    const auto fifo = packs.getChildFile ("Fifo");
    fifo.createDirectory();
    // Opening a FIFO to read normally waits for a writer, so a reader that did not check the
    // file's type first would hang here.
    ASSERT_EQ (::mkfifo (fifo.getChildFile ("manifest.json").getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (vd::readPackManifest (fifo).isVoid());

    const auto device = packs.getChildFile ("Device");
    device.createDirectory();
    // /dev/zero never ends and reports a size of 0, so a check of the reported size would not stop
    // the read; the type of the link's target must.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device.getChildFile ("manifest.json"), true));
    EXPECT_TRUE (vd::readPackManifest (device).isVoid());
}

TEST (PackManifest, ReadsAManifestOfExactlyTheLimitAndNoByteMore)
{
    const auto packs = vdtest::freshFolder ("pack-manifest-size");
    const juce::String head = "{ \"format\": \"vendaro-pack\"";

    for (const auto extra : { 0, 1 })
    {
        const auto folder = packs.getChildFile ("P" + juce::String (extra));
        folder.createDirectory();
        juce::MemoryBlock text;
        text.append (head.toRawUTF8(), (size_t) head.getNumBytesAsUTF8());
        // Leaves room for the closing brace: the file ends up at exactly the limit for extra 0 and
        // one byte over it for extra 1. The spaces between are valid JSON, so only the size tells
        // the two apart.
        text.setSize ((size_t) vd::maxManifestBytes + (size_t) extra - 1);
        // setSize does not initialise the bytes it adds, so they are filled here, from the end of
        // the head onwards.
        std::fill (static_cast<char*> (text.getData()) + head.getNumBytesAsUTF8(), static_cast<char*> (text.getData()) + text.getSize(), ' ');
        text.append ("}", 1);
        ASSERT_TRUE (folder.getChildFile ("manifest.json").replaceWithData (text.getData(), text.getSize()));
        EXPECT_EQ (vd::readPackManifest (folder).isObject(), extra == 0) << extra;
    }

    packs.deleteRecursively();
}

TEST (Base64, DecodesStrictStandardBase64Only)
{
    // Any fault empties the whole result: "TWFuTQ" gives nothing, not "Man". Padding ends its
    // group of four but not the text, so "TQ==TWFu" decodes on to four bytes. After a first "="
    // the last character may be another letter of the alphabet, but not "!".
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        { "", {} },
        { "TWFu", { 'M', 'a', 'n' } },
        { "TWE=", { 'M', 'a' } },
        { "TQ==", { 'M' } },
        { "TQ=A", { 'M' } },
        { "TQ==TWFu", { 'M', 'M', 'a', 'n' } },
        { "+/+/", { 0xfb, 0xff, 0xbf } },
        { "TWF", {} },
        { "TW Fu", {} },
        { "TWFu\n", {} },
        { "=WFu", {} },
        { "T=Fu", {} },
        { "TQ=!", {} },
        { "TW-_", {} },
        { "TWFuTQ", {} },
    };

    for (const auto& [text, bytes] : cases)
        EXPECT_EQ (vd::decodeBase64 (text), bytes) << text;
}
}

TEST (PackManifest, IsReadAsUtf8AndABadByteSpoilsOnlyItsOwnEntry)
{
    const auto pack = vdtest::freshFolder ("pack-utf8").getChildFile ("Café Pack");
    ASSERT_TRUE (pack.createDirectory());

    // "café.wav" in UTF-8, then an entry whose name holds a byte that begins no UTF-8 sequence.
    const auto before = vdtest::manifestWith (juce::CharPointer_UTF8 ("\"samples\": [ { \"id\": \"a\", \"category\": \"kick\", \"file\": \"caf\xc3\xa9.wav\" },"
                                                                      " { \"id\": \"b\", \"category\": \"kick\", \"file\": \"b"));
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // "be" of "ber" would join it.
    const std::string after = ".wav\" }, { \"id\": \"c\", \"category\": \"kick\", \"file\": \"\xc3\xbc" "ber.wav\" } ] }";
    juce::MemoryOutputStream bytes;
    bytes.write (before.toRawUTF8(), before.getNumBytesAsUTF8() - 2);  // without the closing " }"
    // Written as a raw byte straight after the "b" of the second file name, since the text
    // fixtures cannot hold invalid UTF-8.
    bytes.writeByte ((char) 0xff);
    bytes.write (after.data(), after.size());
    ASSERT_TRUE (pack.getChildFile ("manifest.json").replaceWithData (bytes.getData(), bytes.getDataSize()));

    const auto read = vd::readPack (pack);
    ASSERT_NE (read, nullptr);
    ASSERT_EQ (read->sounds.size(), 3u);
    EXPECT_EQ (read->sounds[0].file, pack.getChildFile (juce::CharPointer_UTF8 ("caf\xc3\xa9.wav")));
    // The bad byte becomes U+FFFD, EF BF BD in UTF-8; the entries before and after it are read
    // unharmed.
    EXPECT_EQ (read->sounds[1].file.getFileName(), juce::String (juce::CharPointer_UTF8 ("b\xef\xbf\xbd.wav")));
    EXPECT_EQ (read->sounds[2].file, pack.getChildFile (juce::CharPointer_UTF8 ("\xc3\xbc" "ber.wav")));
}
