/*
 * Checks the export of drum kits and sampler sounds as Ableton Live presets, along with the file
 * and text helpers beneath it and the search for Live's user library. Each test works in its own
 * area below the test root, on real files made on the spot. For a preset the path is the same
 * throughout: export, unpack the gzip file, parse the XML, then follow element names down to a
 * Value attribute. The two export fixtures keep the files named by the last export in members, so
 * an assertion reads them only after a run.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "TestHelpers.h"
#include "packs/DrumRackExport.h"
#include "packs/ExportFiles.h"
#include "packs/LiveUserLibrary.h"
#include "packs/SimplerExport.h"
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Deletes whatever an earlier run left before creating the folder, so names that count on start
// afresh. Two tests that need their files at the same time must not share a name, since the second
// call wipes the first one's folder.
juce::File freshFolder (const juce::String& name)
{
    const auto folder = vdtest::testRoot().getChildFile ("live").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// Expects a gzip header, as the presets are gzip files and not bare zlib data. The decompressor is
// told to own the file stream, so nothing else may delete it.
juce::String gunzip (const juce::File& file)
{
    juce::GZIPDecompressorInputStream gzip (new juce::FileInputStream (file), true,
                                            juce::GZIPDecompressorInputStream::gzipFormat);
    return gzip.readEntireStreamAsString();
}

// The parse error is known only after getDocumentElement has run, hence the order. A failed parse
// returns null and records a failure without ending the test, so callers assert on the pointer
// before using it.
std::unique_ptr<juce::XmlElement> parseWhole (const juce::String& text)
{
    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    EXPECT_TRUE (document.getLastParseError().isEmpty()) << document.getLastParseError();
    return root;
}

// Walks down one child per name, taking the first child that matches. Once a step is missing the
// pointer stays null for the remaining names, so a long path needs no check in between and a null
// start is allowed.
const juce::XmlElement* descendant (const juce::XmlElement* element, const juce::String& path)
{
    for (const auto& name : juce::StringArray::fromTokens (path, "/", {}))
        element = element != nullptr ? element->getChildByName (name) : nullptr;

    return element;
}

// Takes the null that descendant gives for a missing path. The marker text keeps an absent element
// apart from one whose Value is empty when a comparison of texts fails.
juce::String valueOf (const juce::XmlElement* element)
{
    return element != nullptr ? element->getStringAttribute ("Value") : juce::String ("<missing>");
}
}

//==============================================================================
TEST (ExportFiles, UniqueFileCountsOnPastTakenNamesIgnoringCase)
{
    const auto folder = freshFolder ("unique");
    // Both names count as taken: the second differs in case and is a folder, not a file. "Kit" and
    // "Kit 2" are therefore gone and the next free number is 3.
    ASSERT_TRUE (folder.getChildFile ("Kit.adg").create());
    ASSERT_TRUE (folder.getChildFile ("kit 2.ADG").createDirectory());

    EXPECT_EQ (vd::uniqueFile (folder, "Kit", ".adg"), folder.getChildFile ("Kit 3.adg"));
    // The extension is part of the name compared, so "Kit" alone is free although "Kit.adg"
    // exists.
    EXPECT_EQ (vd::uniqueFile (folder, "Kit", ""), folder.getChildFile ("Kit"));
    // A folder that doesn't exist has no taken names, so the plain name comes back without a
    // number.
    EXPECT_EQ (vd::uniqueFile (folder.getChildFile ("missing"), "Kit", ".adg"), folder.getChildFile ("missing/Kit.adg"));
}

TEST (ExportFiles, EscapesEachSpecialCharacterOnce)
{
    EXPECT_EQ (vd::escapeXml ("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // Input counts as plain text even when it looks escaped already: its ampersand is escaped like
    // any other. Escaping a value twice would therefore change what Live shows.
    EXPECT_EQ (vd::escapeXml ("&amp;"), "&amp;amp;");
    EXPECT_EQ (vd::toSlashPath ("C:\\Users\\x"), "C:/Users/x");
}

TEST (ExportFiles, ResourceTextReadsByLengthOrToTheTerminator)
{
    // The array holds a zero byte in the middle. A length of -1 stops there and gives "abc", while
    // a length of 2 cuts the text before it; a null pointer or a length of 0 gives empty text.
    const char data[] = "abc\0def";
    EXPECT_EQ (vd::resourceText (nullptr, 3), "");
    EXPECT_EQ (vd::resourceText (data, 0), "");
    EXPECT_EQ (vd::resourceText (data, -1), "abc");
    EXPECT_EQ (vd::resourceText (data, 2), "ab");
}

TEST (ExportFiles, FillsEveryPlaceholderInOnePassAndEscapesValues)
{
    juce::StringPairArray values;
    // The first value contains the second placeholder. Replacing one key after another over the
    // whole text would turn it into "/a/b"; a single pass leaves it as written, so a kit or file
    // name may hold braces.
    values.set ("{NAME}", "{PATH} & \"co\"");
    values.set ("{PATH}", "/a/b");

    // A placeholder without a value, {OTHER}, and a brace that is never closed both pass through
    // unchanged, and {PATH} is filled at each of its two places.
    EXPECT_EQ (vd::fillTemplate ("<N v=\"{NAME}\" p=\"{PATH}\" q=\"{PATH}\" {OTHER} {", values),
               "<N v=\"{PATH} &amp; &quot;co&quot;\" p=\"/a/b\" q=\"/a/b\" {OTHER} {");
}

TEST (ExportFiles, WriteNewFileReportsATruncatedFileAndRemovesIt)
{
    const auto file = freshFolder ("truncated").getChildFile ("big.bin");
    // 20000 bytes against a limit of 4096, so the write can begin but not finish.
    juce::MemoryBlock bytes (20000, true);

    juce::Result result = juce::Result::ok();
    {
        // The inner braces end the limit before the second write below, which has to succeed in
        // full.
        vdtest::ScopedFileSizeLimit limit (4096);
        result = vd::writeNewFile (file, bytes);
    }

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (file.getFullPathName()));
    // A partial file must not stay behind, as it would look like a finished export and also hold
    // its name. The second write uses the same path and shows that it is free again.
    EXPECT_FALSE (file.exists());

    EXPECT_TRUE (vd::writeNewFile (file, bytes).wasOk());
    EXPECT_EQ (file.getSize(), 20000);
}

TEST (ExportFiles, TheTemplatesJoinToOneValidPresetDocument)
{
    // The preset is built by joining three texts: the head opens elements that only the tail
    // closes, and the branch is repeated between them once for each exported pad. None of the
    // three has to be a document by itself.
    const auto head = vd::resourceText (VendaroBinary::drumrack_head_xml, VendaroBinary::drumrack_head_xmlSize);
    const auto branch = vd::resourceText (VendaroBinary::drumrack_branch_xml, VendaroBinary::drumrack_branch_xmlSize);
    const auto tail = vd::resourceText (VendaroBinary::drumrack_tail_xml, VendaroBinary::drumrack_tail_xmlSize);

    EXPECT_TRUE (head.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (head.endsWith ("\t\t<BranchPresets>\r\n"));
    EXPECT_TRUE (branch.startsWith ("\t\t\t<DrumBranchPreset Id=\"0\">\r\n"));
    EXPECT_TRUE (branch.endsWith ("\t\t\t</DrumBranchPreset>\r\n"));
    EXPECT_TRUE (tail.startsWith ("\t\t</BranchPresets>\r\n"));
    EXPECT_TRUE (tail.endsWith ("</Ableton>\r\n\r\n"));
    // The first and last positions agree only if the choke group line doesn't occur twice in the
    // branch, so that filling it in can't touch a second place.
    EXPECT_EQ (branch.indexOf ("<ChokeGroup Value=\"0\" />"), branch.lastIndexOf ("<ChokeGroup Value=\"0\" />"));

    // With each CR LF pair taken out, a newline that remains would be a bare one. The templates
    // must keep their CR LF endings through any edit.
    for (const auto* text : { &head, &branch, &tail })
        EXPECT_FALSE (text->replace ("\r\n", "").containsChar ('\n'));

    const auto root = parseWhole (head + branch + tail);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Ableton");
    EXPECT_EQ (root->getStringAttribute ("MajorVersion"), "5");
    EXPECT_EQ (root->getStringAttribute ("MinorVersion"), "12.0_12049");
    EXPECT_EQ (root->getStringAttribute ("Revision").length(), 40);

    const auto* preset = root->getChildByName ("GroupDevicePreset");
    ASSERT_NE (preset, nullptr);
    juce::StringArray order;

    // Collects the child tags in document order, so the comparison covers their sequence as well
    // as their presence.
    for (const auto* child : preset->getChildIterator())
        order.add (child->getTagName());

    EXPECT_EQ (order.joinIntoString (" "), "OverwriteProtectionNumber Device PresetRef BranchPresets ReturnBranchPresets");

    const auto* tailChain = preset->getChildByName ("ReturnBranchPresets");
    ASSERT_NE (tailChain, nullptr);
    juce::StringArray effects;

    const auto* chainDevices = descendant (tailChain, "AudioEffectBranchPreset/DevicePresets/GroupDevicePreset/BranchPresets/AudioEffectBranchPreset/DevicePresets");
    ASSERT_NE (chainDevices, nullptr);

    // Each entry of the chain wraps its effect in a Device element, whose first child carries the
    // effect's type as its tag name. Compressor2 is expected twice, at two places in the chain.
    for (const auto* device : chainDevices->getChildIterator())
        effects.add (device->getChildByName ("Device")->getFirstChildElement()->getTagName());

    EXPECT_EQ (effects.joinIntoString (" "), "AutoFilter StereoGain Saturator Compressor2 FilterEQ3 Delay Compressor2 Limiter");
}

//==============================================================================
TEST (RegularFile, ReadsOnlyRegularFilesWithinTheLimit)
{
    const auto folder = freshFolder ("regular");
    const auto file = folder.getChildFile ("a.txt");
    ASSERT_TRUE (file.replaceWithText ("12345"));

    // The limit is inclusive: five bytes pass with a limit of 5 and are refused with 4. An
    // oversized file gives no value at all, not its first bytes.
    EXPECT_EQ (vd::readRegularFile (file, 5)->toString(), "12345");
    EXPECT_FALSE (vd::readRegularFile (file, 4).has_value());
    EXPECT_FALSE (vd::readRegularFile (folder, 100).has_value());
    EXPECT_FALSE (vd::readRegularFile (folder.getChildFile ("missing"), 100).has_value());

    const auto fifo = folder.getChildFile ("fifo");
    // A plain open of a FIFO for reading waits until something opens it for writing, which nobody
    // does here. Getting an answer at all is part of what is checked.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (vd::isRegularFile (fifo));
    EXPECT_FALSE (vd::readRegularFile (fifo, 100).has_value());
    // A device node is not a regular file, and this one would never reach an end, so the kind of
    // file has to be settled before reading.
    EXPECT_FALSE (vd::readRegularFile (juce::File ("/dev/zero"), 100).has_value());
}

//==============================================================================
namespace
{
// One row of the search test: what exists on disk, and which library the search should then pick.
// The field what is printed when the row fails.
struct LibraryCase
{
    const char* what;
    const char* config;         // Library.cfg of "Live 12.0", or none; "%P" is the project folder
    bool documentsLibrary;
    bool musicLibrary;
    const char* expected;       // "project", "documents", "music" or ""
};

// Despite its name, projectName is inserted as XML, so callers pass a whole ProjectName element.
// The parent path goes in unescaped and must hold no special characters.
juce::String libraryConfig (const juce::String& projectName, const juce::String& parent)
{
    return "<?xml version=\"1.0\"?><Ableton><UserLibrary><LibraryProject><ProjectPath Value=\"" + parent
         + "\" />" + projectName + "</LibraryProject></UserLibrary></Ableton>";
}
}

class LiveUserLibrary : public ::testing::TestWithParam<LibraryCase>
{
};

TEST_P (LiveUserLibrary, FindsTheLibraryOrTheFallback)
{
    const auto& c = GetParam();
    const auto base = freshFolder ("library");
    const auto appData = base.getChildFile ("config");
    const auto documents = base.getChildFile ("Documents");
    const auto music = base.getChildFile ("Music");
    const auto projects = base.getChildFile ("projects");
    // Both project folders exist in every case, so picking the wrong one gives a wrong path
    // instead of dropping through to a fallback that might hide it.
    ASSERT_TRUE (projects.getChildFile ("User Library").createDirectory());
    ASSERT_TRUE (projects.getChildFile ("Mine").createDirectory());

    if (c.config != nullptr)
    {
        const auto config = appData.getChildFile ("Ableton/Live 12.0/Preferences/Library.cfg");
        ASSERT_TRUE (config.getParentDirectory().createDirectory());
        // The rows are fixed text and can't know the test folder, so %P is swapped for the real
        // path here, just before the file is written.
        ASSERT_TRUE (config.replaceWithText (juce::String (c.config).replace ("%P", projects.getFullPathName())));
    }

    if (c.documentsLibrary)
        ASSERT_TRUE (documents.getChildFile ("Ableton/User Library").createDirectory());

    if (c.musicLibrary)
        ASSERT_TRUE (music.getChildFile ("Ableton/User Library").createDirectory());

    const juce::String expected (c.expected);
    // "default" means the folder "User Library" inside the configured project path, used when the
    // config names no project. Empty text maps to an empty File, the result when nothing is found.
    const auto wanted = expected == "project"   ? projects.getChildFile ("Mine")
                      : expected == "default"   ? projects.getChildFile ("User Library")
                      : expected == "documents" ? documents.getChildFile ("Ableton/User Library")
                      : expected == "music"     ? music.getChildFile ("Ableton/User Library")
                                                : juce::File();

    EXPECT_EQ (vd::findLiveUserLibrary (appData, documents, music), wanted) << c.what;
}

// Joins neighbouring string literals, so name has to be a literal too, not a variable.
#define VD_CONFIG(name) "<Ableton><UserLibrary><LibraryProject><ProjectPath Value=\"%P\" />" name "</LibraryProject></UserLibrary></Ableton>"

// A usable config beats both fallback folders, and Documents beats Music when both exist. Leaving
// out ProjectName means "User Library", whereas an empty name, one with a separator or "..", an
// absolute one or one whose folder is gone rejects the config altogether. A relative ProjectPath
// is rejected as well.
INSTANTIATE_TEST_SUITE_P (Cases, LiveUserLibrary, ::testing::Values (
    LibraryCase { "named project", VD_CONFIG ("<ProjectName Value=\"Mine\" />"), true, true, "project" },
    LibraryCase { "names compared ignoring case", "<a><userlibrary><libraryproject><projectpath Value=\"%P\" /><PROJECTNAME Value=\"Mine\" /></libraryproject></userlibrary></a>", false, false, "project" },
    LibraryCase { "no ProjectName", VD_CONFIG (""), false, false, "default" },
    LibraryCase { "name with ..", VD_CONFIG ("<ProjectName Value=\"..\" />"), true, true, "documents" },
    LibraryCase { "name with a separator", VD_CONFIG ("<ProjectName Value=\"Mine/../Mine\" />"), true, true, "documents" },
    LibraryCase { "absolute name", VD_CONFIG ("<ProjectName Value=\"/tmp\" />"), true, true, "documents" },
    LibraryCase { "empty name", VD_CONFIG ("<ProjectName Value=\"\" />"), false, true, "music" },
    LibraryCase { "missing project folder", VD_CONFIG ("<ProjectName Value=\"Gone\" />"), false, true, "music" },
    LibraryCase { "relative project path", "<A><UserLibrary><LibraryProject><ProjectPath Value=\"projects\" /></LibraryProject></UserLibrary></A>", true, false, "documents" },
    LibraryCase { "malformed config", "<Ableton><UserLibrary>", true, false, "documents" },
    LibraryCase { "no config, Music only", nullptr, false, true, "music" },
    LibraryCase { "nothing at all", nullptr, false, false, "" }));

TEST (LiveUserLibraryChoice, TheNewestConfigWinsAndTheFirstOfEqualTimes)
{
    const auto base = freshFolder ("library-versions");
    const auto appData = base.getChildFile ("config");
    const juce::Time when (2024, 1, 1, 12, 0);

    // Writes a config for one Live version that points at its own project folder, and returns the
    // library it should lead to. Planting the same version again overwrites its config.
    const auto plant = [&] (const juce::String& version, const juce::String& project, juce::Time time)
    {
        const auto folder = base.getChildFile (project);
        folder.getChildFile ("Lib").createDirectory();
        const auto config = appData.getChildFile ("Ableton/" + version + "/Preferences/Library.cfg");
        config.getParentDirectory().createDirectory();
        config.replaceWithText (libraryConfig ("<ProjectName Value=\"Lib\" />", folder.getFullPathName()));
        // Has to follow the write, which would otherwise set the time to now and undo it.
        config.setLastModificationTime (time);
        return folder.getChildFile ("Lib");
    };

    const auto first = plant ("Live 11.3", "a", when);
    const auto second = plant ("Live 12.0", "b", when);
    // Both configs carry the same time, and the one of Live 11.3 wins: a tie doesn't go to the
    // higher version. The empty folders leave no fallback that could supply an answer.
    EXPECT_EQ (vd::findLiveUserLibrary (appData, {}, {}), first);

    // Ten seconds make the gap clear even where a file system stores times coarsely. Now the
    // config of Live 12.0 wins by its time.
    plant ("Live 12.0", "b", when + juce::RelativeTime::seconds (10));
    EXPECT_EQ (vd::findLiveUserLibrary (appData, {}, {}), second);
}

TEST (LiveUserLibraryChoice, AConfigThatIsAFifoIsPassedOverWithoutBlocking)
{
    const auto base = freshFolder ("library-fifo");
    const auto appData = base.getChildFile ("config");
    const auto config = appData.getChildFile ("Ableton/Live 12.0/Preferences/Library.cfg");
    ASSERT_TRUE (config.getParentDirectory().createDirectory());
    // The FIFO stands exactly where the config is looked for and has no writer, so reading it
    // without checking its kind would hang the search.
    ASSERT_EQ (mkfifo (config.getFullPathName().toRawUTF8(), 0600), 0);
    const auto documents = base.getChildFile ("Documents");
    ASSERT_TRUE (documents.getChildFile ("Ableton/User Library").createDirectory());

    // The unusable config counts as none, and the search goes on to the Documents folder.
    EXPECT_EQ (vd::findLiveUserLibrary (appData, documents, {}), documents.getChildFile ("Ableton/User Library"));
}

TEST (LiveUserLibraryChoice, TheDefaultSearchLooksInsideTheTestHome)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Stops the test before it creates or deletes anything if the home folder is not the one set
    // up for tests, so a real user library is not touched.
    ASSERT_TRUE (home.isAChildOf (vdtest::testRoot()));
    const auto library = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Ableton/User Library");
    ASSERT_TRUE (library.createDirectory());

    EXPECT_EQ (vd::findLiveUserLibrary(), library);
    // Removes the whole Ableton folder, as a library left in the shared test home could be found
    // by a later search.
    library.getParentDirectory().deleteRecursively();
}

//==============================================================================
namespace
{
// Builds pads in the order given. A pad's id is its file name without the extension, so an empty
// file gives an empty id and path; a test that needs another id sets it afterwards.
juce::ValueTree kitWith (std::initializer_list<std::tuple<int, juce::String, juce::File>> pads)
{
    juce::ValueTree kit ("Kit");

    for (const auto& [index, category, file] : pads)
    {
        juce::ValueTree pad ("Pad");
        pad.setProperty ("index", index, nullptr);
        pad.setProperty ("id", file.getFileNameWithoutExtension(), nullptr);
        pad.setProperty ("category", category, nullptr);
        pad.setProperty ("file", file.getFullPathName(), nullptr);
        kit.appendChild (pad, nullptr);
    }

    return kit;
}

/** A pack in folder whose sounds are those the kit's pads name, each of its own pack folder. */
vd::Pack packFor (const juce::File& folder, const juce::ValueTree& kit)
{
    vd::Pack pack;
    pack.folder = folder;

    for (const auto& pad : kit)
    {
        vd::Sound sound;
        sound.id = pad["id"].toString();
        sound.category = pad["category"].toString();
        sound.file = juce::File (pad["file"].toString());
        sound.packFolder = folder;
        pack.sounds.push_back (sound);
    }

    return pack;
}

// Takes only the direct children of the rack's own BranchPresets, so the branches nested in the
// return chain are not counted. The pointers belong to root, which must outlive them, and root
// must have a GroupDevicePreset child.
std::vector<const juce::XmlElement*> branchesOf (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> branches;

    if (const auto* presets = root.getChildByName ("GroupDevicePreset")->getChildByName ("BranchPresets"))
        for (const auto* branch : presets->getChildWithTagNameIterator ("DrumBranchPreset"))
            branches.push_back (branch);

    return branches;
}
}

// Each test starts with a five-pad kit and a matching pack. run leaves the sample folder and the
// preset's path in wavFolder and rackFile, where the assertions pick them up.
class DrumRackExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = freshFolder ("drumrack");
        sounds = base.getChildFile ("pack");
        sounds.createDirectory();
        ASSERT_TRUE (vdtest::writeWav (sounds.getChildFile ("007_kick_deep.wav"), 500, 1, 44100.0));
        // The braces spell a placeholder of the template. They must reach the file name and the
        // XML as plain text.
        ASSERT_TRUE (vdtest::writeWav (sounds.getChildFile ("012_hat_{PATH}_x.wav"), 300, 2, 48000.0));
        // No frames at all, for the case where the last frame can't be the length minus one.
        ASSERT_TRUE (vdtest::writeWav (sounds.getChildFile ("open.wav"), 0, 1, 44100.0));
        ASSERT_TRUE (vdtest::writeWav (sounds.getChildFile ("020_perc.wav"), 200, 1, 44100.4));
        // The last pad names a file that is never written, so five pads give four exported sounds.
        // The gaps between the indexes show that positions come from the pad and not from its
        // place in the list.
        setKit (kitWith ({ { 0, "kick", sounds.getChildFile ("007_kick_deep.wav") },
                           { 5, "hat_closed", sounds.getChildFile ("012_hat_{PATH}_x.wav") },
                           { 9, "hat_open", sounds.getChildFile ("open.wav") },
                           { 12, "perc", sounds.getChildFile ("020_perc.wav") },
                           { 14, "bass", sounds.getChildFile ("gone.wav") } }));
    }

    juce::Result run (const juce::String& name)
    {
        return vd::exportDrumRack (kit, pack, name, base.getChildFile ("Samples"), base.getChildFile ("Presets"), wavFolder, rackFile);
    }

    // Rebuilds the pack along with the kit, since the export looks each pad up in the pack.
    // Setting the kit alone leaves the old pack's sounds in place.
    void setKit (juce::ValueTree newKit)
    {
        kit = newKit;
        pack = packFor (sounds, kit);
    }

    juce::File base, sounds, wavFolder, rackFile;
    juce::ValueTree kit;
    vd::Pack pack;
};

TEST_F (DrumRackExport, WritesNumberedWavsAndABranchForEachPadWithASound)
{
    ASSERT_TRUE (run ("Tom & \"Jerry\" Kit").wasOk());

    // File names lose the quotes, which aren't allowed in them everywhere, but keep the ampersand.
    // The name inside the preset keeps both, escaped.
    EXPECT_EQ (wavFolder, base.getChildFile ("Samples/Tom & Jerry Kit"));
    EXPECT_EQ (rackFile, base.getChildFile ("Presets/Tom & Jerry Kit.adg"));

    const auto text = gunzip (rackFile);
    EXPECT_TRUE (text.contains ("<UserName Value=\"Tom &amp; &quot;Jerry&quot; Kit\" />"));
    // The branch text already ends in CR LF, and one more bare newline stands between two
    // branches.
    EXPECT_TRUE (text.contains ("\t\t\t</DrumBranchPreset>\r\n\n\t\t\t<DrumBranchPreset Id=\"1\">\r\n"));

    const auto root = parseWhole (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (valueOf (descendant (root.get(), "GroupDevicePreset/Device/DrumGroupDevice/UserName")), "Tom & \"Jerry\" Kit");

    const auto branches = branchesOf (*root);
    // The missing file's pad is left out without failing the export.
    ASSERT_EQ (branches.size(), 4u);

    struct Expected { const char* name; int receivingNote; int choke; int frames; int sampleRate; };
    // The receiving note is 92 less the pad index: index 5 gives 87 and index 12 gives 80. Names
    // start with the index plus one and a note counted up from C1, so index 5 is "06 F1". The
    // leading number of the file is dropped and underscores become spaces. For "open.wav" nothing
    // is left after the note, hence the trailing space. Both hat categories share choke group 1;
    // the others have 0.
    const Expected expected[] = { { "01 C1 kick deep", 92, 0, 500, 44100 },
                                  { "06 F1 hat {PATH} x", 87, 1, 300, 48000 },
                                  { "10 A1 ", 83, 1, 0, 44100 },
                                  { "13 C2 perc", 80, 0, 200, 44100 } };

    for (size_t i = 0; i < branches.size(); ++i)
    {
        const auto* branch = branches[i];
        const auto& e = expected[i];
        const auto copy = wavFolder.getChildFile (juce::String (e.name) + ".wav");
        const auto* part = descendant (branch, "DevicePresets/AbletonDevicePreset/Device/OriginalSimpler/Player/MultiSampleMap/SampleParts/MultiSamplePart");
        ASSERT_NE (part, nullptr);

        // Ids count the branches written, not the pads: the pad with index 12 gets Id 3.
        EXPECT_EQ (branch->getIntAttribute ("Id"), (int) i);
        EXPECT_EQ (valueOf (descendant (branch, "ZoneSettings/ReceivingNote")).getIntValue(), e.receivingNote);
        EXPECT_EQ (valueOf (descendant (branch, "ZoneSettings/ChokeGroup")).getIntValue(), e.choke);
        EXPECT_TRUE (copy.existsAsFile()) << copy.getFullPathName();
        EXPECT_EQ (valueOf (part->getChildByName ("Name")), e.name);
        // Both this path and the original file reference below point at the copy, so the preset
        // doesn't depend on the pack staying where it is.
        EXPECT_EQ (valueOf (descendant (part, "SampleRef/FileRef/Path")), copy.getFullPathName());
        EXPECT_EQ (valueOf (descendant (part, "SampleRef/SourceContext/SourceContext/OriginalFileRef/FileRef/Path")), copy.getFullPathName());
        EXPECT_EQ (valueOf (descendant (part, "SampleRef/FileRef/OriginalFileSize")).getLargeIntValue(), copy.getSize());
        // The date is in whole seconds, while JUCE gives milliseconds. Size and date are those of
        // the copy, not of the source.
        EXPECT_EQ (valueOf (descendant (part, "SampleRef/LastModDate")).getLargeIntValue(), copy.getLastModificationTime().toMilliseconds() / 1000);
        EXPECT_EQ (valueOf (descendant (part, "SampleRef/DefaultDuration")).getIntValue(), e.frames);
        EXPECT_EQ (valueOf (descendant (part, "SampleRef/DefaultSampleRate")).getIntValue(), e.sampleRate);
        // The end is the index of the last frame: 500 frames end at 499. An empty sound ends at 0
        // instead of -1.
        EXPECT_EQ (valueOf (part->getChildByName ("SampleEnd")).getIntValue(), juce::jmax (0, e.frames - 1));
        EXPECT_EQ (valueOf (descendant (part, "SustainLoop/End")).getIntValue(), juce::jmax (0, e.frames - 1));
    }

    EXPECT_EQ (wavFolder.getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST_F (DrumRackExport, ASecondExportGetsFreshNames)
{
    ASSERT_TRUE (run ("Beat Kit").wasOk());
    ASSERT_TRUE (run ("Beat Kit").wasOk());

    // The sample folder and the preset both count on, and the second preset must refer to the
    // second folder, as the text search below confirms.
    EXPECT_EQ (wavFolder, base.getChildFile ("Samples/Beat Kit 2"));
    EXPECT_EQ (rackFile, base.getChildFile ("Presets/Beat Kit 2.adg"));
    EXPECT_NE (gunzip (rackFile).indexOf ("Samples/Beat Kit 2/01 C1 kick deep.wav"), -1);
}

TEST_F (DrumRackExport, RefusesWhatCannotBeExported)
{
    EXPECT_EQ (run (" ").getErrorMessage(), "The kit needs a name");
    // Once the characters not allowed in a file name are gone nothing remains, so this counts as
    // having no name, like the blank one.
    EXPECT_EQ (run ("???").getErrorMessage(), "The kit needs a name");

    setKit (juce::ValueTree ("Kit"));
    EXPECT_EQ (run ("Kit").getErrorMessage(), "The kit has no sounds yet");

    // A missing file and a folder in place of a file both count as no sound. A kit that has pads
    // but no usable file gets another message than one without pads.
    setKit (kitWith ({ { 0, "kick", sounds.getChildFile ("gone.wav") }, { 1, "perc", sounds } }));
    EXPECT_EQ (run ("Kit").getErrorMessage(), "None of the kit's sound files exist any more");
    // Each refusal comes before any folder is created, so a failed attempt leaves no empty sample
    // folder behind.
    EXPECT_FALSE (base.getChildFile ("Samples").exists());
}

TEST_F (DrumRackExport, FindsEachPadInThePackAndBorrowsOnlyFromInsideTheSoundsOwnPack)
{
    const auto other = base.getChildFile ("other");
    const auto stray = base.getChildFile ("stray");
    ASSERT_TRUE (vdtest::writeWav (other.getChildFile ("030_snare_one.wav"), 100));
    ASSERT_TRUE (vdtest::writeWav (stray.getChildFile ("040_stray_one.wav"), 100));
    ASSERT_TRUE (vdtest::writeWav (stray.getChildFile ("050_outside_two.wav"), 100));

    // Pad 0 is known by its id alone; pad 1 names a file that is no sound of the pack; pads 2
    // and 3 borrow from the other pack, pad 3 a sound whose file lies outside that pack.
    kit = kitWith ({ { 0, "kick", {} },
                     { 1, "perc", stray.getChildFile ("040_stray_one.wav") },
                     { 2, "snare_clap", other.getChildFile ("030_snare_one.wav") },
                     { 3, "perc", stray.getChildFile ("050_outside_two.wav") } });
    kit.getChild (0).setProperty ("id", "kick_07", nullptr);
    // Built from a separate kit on purpose: deriving the pack from the kit under test would make
    // every pad a sound of the pack.
    pack = packFor (sounds, kitWith ({ { 0, "kick", sounds.getChildFile ("007_kick_deep.wav") } }));
    pack.sounds[0].id = "kick_07";

    for (const auto& [name, category] : { std::pair { "030_snare_one.wav", "snare_clap" }, { "050_outside_two.wav", "perc" } })
    {
        vd::Sound borrowed;
        borrowed.id = juce::File (name).getFileNameWithoutExtension();
        borrowed.category = category;
        borrowed.file = (juce::String (name).startsWith ("030") ? other : stray).getChildFile (name);
        // Both sounds claim the same pack folder, but the second one's file lies in stray. The
        // claim alone is not enough; the file has to be inside that folder.
        borrowed.packFolder = other;
        pack.sounds.push_back (borrowed);
    }

    ASSERT_TRUE (run ("Kit").wasOk());

    juce::StringArray written;

    for (const auto& file : wavFolder.findChildFiles (juce::File::findFiles, false))
        written.add (file.getFileName());

    // A folder listing comes in no fixed order, so it is sorted before comparing.
    written.sort (false);
    // Pads 0 and 2 are written and keep their own numbers, 01 and 03; pads 1 and 3 are passed
    // over.
    EXPECT_EQ (written.joinIntoString ("|"), "01 C1 kick deep.wav|03 D1 snare one.wav");
}

TEST_F (DrumRackExport, AFileThatIsNoAudioIsReportedByTheCopysName)
{
    ASSERT_TRUE (sounds.getChildFile ("003_fake_one.wav").replaceWithText ("not audio"));
    setKit (kitWith ({ { 2, "perc", sounds.getChildFile ("003_fake_one.wav") } }));

    // The sound is copied first and read afterwards from the copy, so the message carries the
    // copy's name and the copy is still there after the failure.
    EXPECT_EQ (run ("Kit").getErrorMessage(), "Couldn't read 03 D1 fake one.wav");
    EXPECT_TRUE (wavFolder.getChildFile ("03 D1 fake one.wav").existsAsFile());
}

TEST_F (DrumRackExport, ATruncatedPresetIsAFailure)
{
    juce::Result result = juce::Result::ok();
    {
        // The limit lets the small WAV copies through but is too low for the preset. A copy that
        // failed would be reported as "Couldn't copy", so the expected message shows which step
        // broke.
        vdtest::ScopedFileSizeLimit limit (4000);
        result = run ("Kit");
    }

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().startsWith ("Couldn't write"));
    EXPECT_FALSE (rackFile.exists());
}

//==============================================================================
class SimplerExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = freshFolder ("simpler");
        sound.file = base.getChildFile ("source/loop_01.wav");
        sound.file.getParentDirectory().createDirectory();
        // One second at 48000 frames, so that fractions of the sound come out as whole frames.
        ASSERT_TRUE (vdtest::writeWav (sound.file, 48000, 2, 48000.0));
        sound.name = "Drums & \"Bass\"";
        sound.rootNote = 57;
    }

    // Exports with the current sound and settings and gives back the parsed preset, or null after
    // a recorded failure. Every call writes new files, so a second run in one test gets names that
    // count on.
    std::unique_ptr<juce::XmlElement> run()
    {
        const auto result = vd::exportSimpler (sound, settings, base.getChildFile ("Samples"), base.getChildFile ("Presets"), presetFile);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return result.wasOk() ? parseWhole (gunzip (presetFile)) : nullptr;
    }

    // Reads a parameter through its manual value, whereas value below reads the Value of the named
    // element itself. The two can differ for one name: for Volume this gives -3.5 and value gives
    // 1 in the settings test.
    static juce::String manual (juce::XmlElement& root, const char* name)
    {
        return valueOf (vd::findManualElement (root, name));
    }

    static juce::String value (juce::XmlElement& root, const char* name)
    {
        return valueOf (vd::findElement (root, name));
    }

    juce::File base, presetFile;
    SamplerSoundInfo sound;
    SamplerSettings settings;
};

TEST_F (SimplerExport, WritesTheSettingsIntoTheSimpler)
{
    // Positions are fractions of the sound: 0.25 of 48000 frames is 12000. The end of 1.0 would be
    // 48000, one past the last frame, and becomes 47999.
    settings.start = 0.25f;
    settings.end = 1.0f;
    settings.loop = true;
    settings.loopStart = 0.5f;
    settings.loopEnd = 0.75f;
    // The transposition is rounded to the nearest whole semitone, so -2.6 becomes -3 and is not
    // cut to -2.
    settings.transpose = -2.6f;
    settings.volume = -3.5f;
    settings.attack = 12.0f;
    settings.release = 450.0f;

    const auto root = run();
    ASSERT_NE (root, nullptr);

    EXPECT_EQ (presetFile, base.getChildFile ("Presets/Drums & Bass.adv"));
    EXPECT_TRUE (base.getChildFile ("Samples/Drums & Bass.wav").existsAsFile());
    EXPECT_EQ (root->getTagName(), "Ableton");
    ASSERT_NE (root->getChildByName ("OriginalSimpler"), nullptr);
    EXPECT_EQ (root->getNumChildElements(), 1);

    EXPECT_EQ (value (*root, "Name"), "Drums & \"Bass\"");
    EXPECT_EQ (value (*root, "Path"), base.getChildFile ("Samples/Drums & Bass.wav").getFullPathName());
    EXPECT_EQ (value (*root, "RootKey"), "57");
    EXPECT_EQ (value (*root, "SampleStart"), "12000");
    EXPECT_EQ (value (*root, "SampleEnd"), "47999");
    EXPECT_EQ (valueOf (vd::findElement (*root, "SustainLoop")->getChildByName ("Start")), "24000");
    EXPECT_EQ (valueOf (vd::findElement (*root, "SustainLoop")->getChildByName ("End")), "36000");
    EXPECT_EQ (valueOf (vd::findElement (*root, "SustainLoop")->getChildByName ("Mode")), "1");
    EXPECT_EQ (manual (*root, "LoopOn"), "true");
    EXPECT_EQ (valueOf (vd::findElement (*root, "Globals")->getChildByName ("PlaybackMode")), "0");
    EXPECT_EQ (manual (*root, "TransposeKey"), "-3");
    EXPECT_DOUBLE_EQ (manual (*root, "Volume").getDoubleValue(), -3.5);
    EXPECT_EQ (value (*root, "Volume"), "1") << "the sample part's own volume stays";
    EXPECT_DOUBLE_EQ (manual (*root, "AttackTime").getDoubleValue(), 12.0);
    EXPECT_DOUBLE_EQ (manual (*root, "ReleaseTime").getDoubleValue(), 450.0);
    EXPECT_EQ (value (*root, "SlicingRegions"), "8");
    EXPECT_EQ (value (*root, "SlicingStyle"), "0");
}

TEST_F (SimplerExport, ModesGlideAndSlices)
{
    struct Case { int mode; bool loop; float glide; const char* loopOn; const char* regions; const char* style; const char* portaMode; const char* portaTime; };
    // Looping takes effect only in mode 0: mode 1 asks for it and still gets "false". The slice
    // count of 16 is used only in mode 2; the other modes keep 8 regions. Any glide above 0 turns
    // portamento on, and its time is at least 1, so 0.5 is written as 1 and 250 stays.
    const Case cases[] = { { 1, true, 0.0f, "false", "8", "0", "0", "1" },
                           { 2, false, 250.0f, "false", "16", "2", "1", "250" },
                           { 0, true, 0.5f, "true", "8", "0", "1", "1" } };

    for (const auto& c : cases)
    {
        settings.mode = c.mode;
        settings.loop = c.loop;
        settings.glide = c.glide;
        settings.slices = 16;

        const auto root = run();
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (valueOf (vd::findElement (*root, "Globals")->getChildByName ("PlaybackMode")).getIntValue(), c.mode);
        EXPECT_EQ (manual (*root, "LoopOn"), c.loopOn) << c.mode;
        EXPECT_EQ (value (*root, "SlicingRegions"), c.regions) << c.mode;
        EXPECT_EQ (value (*root, "SlicingStyle"), c.style) << c.mode;
        EXPECT_EQ (manual (*root, "PortamentoMode"), c.portaMode) << c.glide;
        EXPECT_DOUBLE_EQ (manual (*root, "PortamentoTime").getDoubleValue(), juce::String (c.portaTime).getDoubleValue());
    }
}

TEST_F (SimplerExport, NamesFallBackToTheSoundFileAndCountOn)
{
    // Nothing of this name can be used in a file name, so the sound file's own name, "loop_01",
    // takes its place.
    sound.name = "???";
    ASSERT_NE (run(), nullptr);
    ASSERT_NE (run(), nullptr);

    // presetFile holds the result of the second run, as each export overwrites it.
    EXPECT_EQ (presetFile, base.getChildFile ("Presets/loop_01 2.adv"));
    EXPECT_TRUE (base.getChildFile ("Samples/loop_01.wav").existsAsFile());
    EXPECT_TRUE (base.getChildFile ("Samples/loop_01 2.wav").existsAsFile());
}

TEST_F (SimplerExport, RefusesAMissingSound)
{
    // An empty File, a path with nothing there and a folder are all refused alike. The exporter is
    // called directly because run would record the expected failure as an error.
    for (const auto& file : { juce::File(), base.getChildFile ("none.wav"), base })
    {
        sound.file = file;
        EXPECT_EQ (vd::exportSimpler (sound, settings, base.getChildFile ("S"), base.getChildFile ("P"), presetFile).getErrorMessage(),
                   "No sound in the sampler");
    }
}

TEST (SimplerValues, FrameTextStaysInsideTheSound)
{
    // The frame is the length times the fraction, held between 0 and the last frame. A fraction of
    // -0.5 would give -24000 and becomes 0; a sound without frames also gives 0, although its last
    // frame would be -1.
    EXPECT_EQ (vd::numberText (48000, 0.25f), "12000");
    EXPECT_EQ (vd::numberText (48000, 1.0f), "47999");
    EXPECT_EQ (vd::numberText (48000, -0.5f), "0");
    EXPECT_EQ (vd::numberText (0, 0.5f), "0");
    EXPECT_EQ (vd::boolText (true), "true");
}

TEST_F (DrumRackExport, APadThatIsAFifoOrTooLargeASparseFileIsRefusedAtOnce)
{
    const auto fifo = sounds.getChildFile ("030_kick_fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // A WAV header and then 2 GiB of nothing, taking no room on the disk.
    const auto sparse = sounds.getChildFile ("031_kick_sparse.wav");
    ASSERT_TRUE (vdtest::writeWav (sparse, 100, 1, 44100.0));
    // Only the length is raised, to 2147483648 bytes. The cast comes before the shift because 2
    // shifted by 30 doesn't fit a 32-bit int.
    ASSERT_EQ (::truncate (sparse.getFullPathName().toRawUTF8(), (off_t) 2 << 30), 0);

    for (const auto& [file, copyName] : { std::pair { fifo, "01 C1 kick fifo.wav" }, { sparse, "01 C1 kick sparse.wav" } })
    {
        setKit (kitWith ({ { 0, "kick", file } }));
        // Runs on its own thread so that the test can stop waiting if the export hangs. That
        // thread uses the fixture's members, so they are left alone here until it has finished.
        auto running = std::async (std::launch::async, [this] { return run ("Kit"); });

        // Reporting the timeout isn't enough to end the test, as get below, like the destructor of
        // a future from std::async, waits for the thread. A stuck reader is released by opening
        // the FIFO for writing and closing it again; O_NONBLOCK keeps that open from waiting
        // itself when nobody reads.
        if (running.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
        {
            ADD_FAILURE() << file.getFileName() << ": the export did not return";

            // Lets a copy that waits for a writer of the FIFO go on, so that the test can end.
            if (const auto writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); writer >= 0)
                ::close (writer);
        }

        // A refused copy is reported by the source's name, unlike a copy that can't be read.
        // Calling get also ends the other thread's work before wavFolder is read on the next line.
        EXPECT_EQ (running.get().getErrorMessage(), "Couldn't copy " + file.getFileName());
        EXPECT_FALSE (wavFolder.getChildFile (copyName).exists()) << "nothing of it was written";
    }
}
