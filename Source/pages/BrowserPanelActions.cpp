/*
 * Carries out the page's pack actions: rename, delete and export. Each begins on the message
 * thread with a dialog, tray or file chooser that returns at once, and goes on in a callback that
 * first checks the page still exists. Rename and delete share awaitAnswer and finish by reading
 * the pack list again and opening a folder. An export gathers a Job, adds the chosen destination,
 * writes on an export thread and comes back through the message queue to exportFinished.
 * exportBusy spans that last stretch and holds the status line meanwhile.
 */
#include "pages/BrowserPanel.h"

#include "Language.h"
#include "packs/PackFileOperations.h"
#include "pages/BrowserExport.h"
#include "platform/Launcher.h"
#include "platform/UserFolders.h"
#include "processor/VendaroProcessor.h"
#include "widgets/TrayOverlay.h"

namespace
{
// Must differ from 0, which CANCEL answers with, since renamePack takes any other result as a
// refusal.
constexpr int renameResult = 1;
constexpr int moveToTrashResult = 1; // the first of the look's two buttons

namespace be = vd::browseExport;

/** A warning box with one OK button, over the page. */
void showWarning (juce::Component& page, const juce::String& title, const juce::String& text)
{
    // Returns immediately and passes no callback, so the calling code runs on while the box is
    // still open.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (text)
                                      .withButton ("OK")
                                      .withAssociatedComponent (&page),
                                  nullptr);
}
}

//==============================================================================
void BrowserPanel::awaitAnswer (std::function<void (BrowserPanel&, int, const juce::String&)> answer)
{
    // The last argument is false because the dialog member owns the window; letting the modal
    // manager delete it too would free it twice. If a new dialog replaces this one, shown turns
    // null and the late callback leaves the new one alone.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [page = SafePointer<BrowserPanel> (this), shown = SafePointer<juce::AlertWindow> (dialog.get()),
                                  answer = std::move (answer)] (int result) {
                                     if (page == nullptr || shown == nullptr)
                                         return;

                                     // The text must be read before the reset below destroys the
                                     // window. Resetting before calling answer also leaves the
                                     // member free, should the answer open another dialog.
                                     const auto typed = shown->getTextEditorContents ("name");
                                     page->dialog.reset();
                                     answer (*page, result, typed);
                                 }),
                             false);
}

void BrowserPanel::showRenameDialog()
{
    if (pack == nullptr)
        return;

    dialog = std::make_unique<juce::AlertWindow> (vd::tr ("Rename pack"), vd::tr ("A new name for %1:", { pack->name }),
                                                  juce::MessageBoxIconType::NoIcon, this);
    dialog->setLookAndFeel (&getLookAndFeel()); // a desktop window takes no look from the page
    // The field's name has to match the one awaitAnswer reads, or the typed text would arrive
    // empty.
    dialog->addTextEditor ("name", pack->name, {}, false);
    dialog->addButton (vd::tr ("RENAME"), renameResult, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton (vd::tr ("CANCEL"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Captures the folder by value, so the answer applies to the pack the question named even if
    // another has been opened since.
    awaitAnswer ([folder = pack->folder] (BrowserPanel& page, int result, const juce::String& typed) {
        page.renamePack (result, folder, typed);
    });
}

void BrowserPanel::renamePack (int result, const juce::File& folder, const juce::String& newName)
{
    if (result != renameResult)
        return;

    juce::File newFolder;
    const auto renamed = vd::renamePack (folder, newName, newFolder);

    if (renamed.failed())
    {
        showWarning (*this, vd::tr ("Rename pack"), renamed.getErrorMessage());
        return;
    }

    // The processor learns of the move before the list is read again and the pack reopened, so by
    // then it no longer goes by the old folder.
    processor.relocatePack (folder, newFolder);
    refreshPackList();
    openPack (newFolder);
}

void BrowserPanel::confirmDelete()
{
    if (pack == nullptr)
        return;

    const auto question = vd::tr ("Move \"%1\" (%2 sounds) to the Trash?",
                                  { pack->name, juce::String ((int) pack->sounds.size()) });

    // The look's own two-button box: MOVE TO TRASH answers 1 (Return), CANCEL 0 (Escape).
    dialog.reset (getLookAndFeel().createAlertWindow (vd::tr ("Delete pack"), question, vd::tr ("MOVE TO TRASH"), vd::tr ("CANCEL"),
                                                      {}, juce::MessageBoxIconType::WarningIcon, 2, this));
    awaitAnswer ([folder = pack->folder] (BrowserPanel& page, int result, const juce::String&) {
        page.deletePack (result, folder);
    });
}

void BrowserPanel::deletePack (int result, const juce::File& folder)
{
    if (result != moveToTrashResult)
        return;

    // Ends the preview before its files may move, as the sound playing can belong to this pack.
    processor.stopPreview();

    if (const auto moved = vd::moveToTrash (folder); moved.failed())
        showWarning (*this, vd::tr ("Delete pack"), moved.getErrorMessage());

    refreshPackList();
    // With the last pack gone this passes an empty path, which leaves the page without a pack.
    openPack (packs.isEmpty() ? juce::File() : packs.getFirst().folder);
}

//==============================================================================
void BrowserPanel::showExportMenu()
{
    if (pack == nullptr)
        return;

    TrayOverlay::show (exportButton, vd::upperText (vd::tr ("EXPORT %1", { packDisplayName() })),
                       be::trayItems (list.getNumSelectedRows()),
                       [page = SafePointer<BrowserPanel> (this)] (int choice) {
                           if (page != nullptr)
                               page->chooseExportDestination (choice);
                       });
}

// Rows index visibleSounds, which in turn holds indices into pack->sounds: if row 2 holds 7, the
// result gets sound 7. The pointers are good only while this pack stays loaded, and the caller
// must have checked that there is one.
std::vector<const vd::Sound*> BrowserPanel::selectedSounds() const
{
    std::vector<const vd::Sound*> sounds;

    for (int i = 0; i < list.getNumSelectedRows(); ++i)
        if (const auto row = list.getSelectedRow (i); row >= 0 && row < (int) visibleSounds.size())
            sounds.push_back (&pack->sounds[(size_t) visibleSounds[(size_t) row]]);

    return sounds;
}

void BrowserPanel::chooseExportDestination (int choice)
{
    if (pack == nullptr)
        return;

    // Only the selected-sounds choice looks at the selection; the others take the whole pack. The
    // destination stays empty until the chooser answers.
    be::Job job { choice == be::selectedSounds ? be::selectedSoundsList (selectedSounds()) : vd::exportList (*pack),
                  pack->name, choice, {} };

    if (job.list.empty())
        return;

    const auto start = vd::desktopFolder();
    const bool zip = choice == be::packAsZip;

    // A .zip is a file to be saved under a suggested name, while the other choices ask for an
    // existing folder to write into. The chooser is a member because it must outlive this method
    // until its callback has run.
    if (zip)
        chooser = std::make_unique<juce::FileChooser> (vd::tr ("Export %1 as a .zip", { packDisplayName() }),
                                                       vd::childOf (start, vd::exportFolderName (pack->name) + ".zip"),
                                                       "*.zip", true);
    else
        chooser = std::make_unique<juce::FileChooser> (vd::tr ("Choose where the folder goes"), start, juce::String(), true);

    const int flags = zip ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::warnAboutOverwriting
                          : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    chooser->launchAsync (flags, [page = SafePointer<BrowserPanel> (this), job = std::move (job)] (const juce::FileChooser& chosen) mutable {
        // A cancelled chooser yields an empty File, which ends the export here before exportBusy
        // is set.
        job.destination = chosen.getResult();

        if (page != nullptr && job.destination != juce::File())
            page->startExport (std::move (job));
    });
}

void BrowserPanel::startExport (vd::browseExport::Job job)
{
    // The message stays while the export runs (the timer clears no status meanwhile).
    exportBusy = true;
    // Hands the old statusTime back in, so this message starts no clearing period of its own; the
    // one from exportFinished does.
    setStatus (vd::tr ("Exporting %1 sounds...", { juce::String ((int) job.list.size()) }), false, statusTime);

    // The thread belongs to the processor's exports and the job is moved into it, so the work
    // needs nothing from the page.
    processor.exports.start ([job = std::move (job), page = juce::WeakReference<BrowserPanel> (this)] { exportJob (job, page); });
}

// The capture result = be::write (job) is evaluated before callAsync is called, so the writing
// happens on the export thread and only the finished result travels to the message thread. The
// weak reference is resolved there, where the page is also destroyed, so it can't vanish between
// the check and the call.
void BrowserPanel::exportJob (const vd::browseExport::Job& job, juce::WeakReference<BrowserPanel> page)
{
    // The page is only carried here, never touched: it may be gone already.
    juce::MessageManager::callAsync ([page, result = be::write (job)] {
        if (auto* target = page.get())
            target->exportFinished (result);
    });
}

void BrowserPanel::exportFinished (const vd::browseExport::Result& result)
{
    // Cleared together with the new message, whose fresh time stamp lets the timer remove it 10 s
    // later.
    exportBusy = false;
    setStatus (be::statusText (result), result.error.isNotEmpty());

    if (result.error.isEmpty())
        vd::showInFileManager (juce::File (result.written));
}
