/*
 * Offers the preset menus, file choosers and alerts, and passes the chosen file on to be loaded or
 * saved. The static functions work on a PresetMenuContext; the widget supplies one whose load and
 * save go to the processor's reverb manager. Menus, choosers and the folder opener are started
 * through replaceable runners, which are static and so shared by all editors. Menus and choosers
 * answer later, so their callbacks hold a Guarded copy of the context and check that the editor is
 * still there before they act. Listing, loading, saving and revealing first require the preset
 * folder to exist, and otherwise show an alert.
 */
#include "plugin/editor/widgets/PresetWidget.h"

#include "framework/core/PresetHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/PluginEditorCommons.h"
#include "platform/DetachedProcess.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/editor/widgets/WidgetIds.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace
{
constexpr const char* alertId = WidgetIds::nopresetfileWindow;
constexpr const char* loadWarningId = "presetLoad";

using WidgetDialogs::fixed;

void showAlert(KZ::PluginEditorCommons& editor, std::vector<juce::String> lines)
{
    if (editor.isClosed())
        return;
    // One alert at a time under its id: the newest message replaces an open one.
    editor.removeElement(alertId, false);
    if (WidgetDialogs::open(editor, alertId, { 520, 200 }, juce::Colour(0xff8b0000).darker(0.4f), "ALERT") == nullptr)
        return;

    const struct
    {
        const char* id;
        juce::Rectangle<int> bounds;
        float height;
    } labels[] = { { "label_sourceSetup_title", { 20, 20, 480, 40 }, 30.0f },
                   { WidgetIds::sourceSetupMsgLabel, { 20, 60, 480, 120 }, 14.0f } };
    for (const auto& l : labels)
    {
        KZ::LabelDescription label;
        label.id = l.id;
        label.parent = alertId;
        label.layout = fixed(l.bounds);
        // The height also tells the two labels apart: 30 is the title, 14 the message.
        label.lines = l.height > 20.0f ? std::vector<juce::String> { "ALERT" } : lines;
        label.textColour = juce::Colours::white;
        label.setup = [font = editor.font.withHeight(l.height)](KZ::GUILabel& g) {
            g.setFont(font);
            g.setJustification(juce::Justification::centred);
        };
        editor.createElementAndLayout<KZ::GUILabel>(label);
    }
}

const juce::File* folderOf(const PresetMenuContext& context)
{
    // Null when there is no handler or when the handler has no folder.
    return context.presetHandler != nullptr ? context.presetHandler->getPresetFolder() : nullptr;
}

bool hasFolder(const PresetMenuContext& context)
{
    const auto* folder = folderOf(context);
    // Once this holds, callers may dereference folderOf(), which they do right after
    // folderOrAlert() has returned true.
    return folder != nullptr && folder->isDirectory();
}

// The menus answer later: the editor may be gone by then.
struct Guarded
{
    explicit Guarded(const PresetMenuContext& c) : context(c), editor(c.editor) {}
    PresetMenuContext context;
    // Becomes null when the editor is deleted. The plain pointer inside the copied context does
    // not, so callbacks go through this one.
    juce::Component::SafePointer<KZ::PluginEditorCommons> editor;
    bool editorAlive() const { return editor != nullptr && ! editor->isClosed(); }
};

// True when the folder is there; otherwise the alert says it is missing.
bool folderOrAlert(const PresetMenuContext& context)
{
    if (hasFolder(context))
        return true;
    // The context may come without an editor; the caller is then told false and no alert appears.
    if (const Guarded guarded(context); guarded.editorAlive())
        PresetWidget::showPresetFolderMissingAlert(*guarded.editor);
    return false;
}

// A menu is built on the message thread each time it opens: a folder linked
// to "/" or one of a hundred thousand files must not keep the editor waiting.
constexpr int maxMenuDepth = 8;
// Counts folders and files together, over the whole menu and not for each folder.
constexpr int maxMenuEntries = 1000;

// One scan is passed down through the whole recursion, so the entry limit and the visited folders
// hold across all submenus.
struct MenuScan
{
    std::set<std::filesystem::path> visited; // real folders already listed, so a link cycle ends
    int entries = 0;
    bool cut = false;
};

bool naturallyBefore(const juce::File& a, const juce::File& b)
{
    // Natural and without regard to case: "Hall 2" comes before "Hall 10". The children of one
    // folder share their parent path, so the names decide.
    return a.getFullPathName().compareNatural(b.getFullPathName(), false) < 0;
}

// The first `limit` children of one kind in natural order (`cut` set when
// there were more). Only names are read, and only the kept ones are sorted.
std::vector<juce::File> sortedChildren(const juce::File& folder, bool folders, const juce::String& pattern, int limit,
                                       bool& cut)
{
    namespace fs = std::filesystem;
    std::vector<juce::File> found;
    // With an error code the iterator does not throw: an unreadable folder yields an empty list,
    // and an error on the way ends the list with what was found so far.
    std::error_code error;
    for (fs::directory_iterator it(fs::path(folder.getFullPathName().toStdString()), error), end; ! error && it != end;
         it.increment(error))
    {
        std::error_code kindError;
        // Follows links, so a link to a folder counts as a folder. An entry whose kind cannot be
        // read counts as a file and must still match the pattern.
        if (it->is_directory(kindError) != folders)
            continue;
        const juce::String name(juce::CharPointer_UTF8(it->path().filename().c_str()));
        if (! folders && ! name.matchesWildcard(pattern, ! juce::File::areFileNamesCaseSensitive()))
            continue;
        found.push_back(folder.getChildFile(name));
    }
    // The limit may be zero or less once the menu is full; nothing is kept then, but cut still
    // reports that something was there. With 1200 matches and a limit of 1000, 1000 are kept and
    // cut is set.
    const auto kept = std::min(found.size(), static_cast<std::size_t>(std::max(0, limit)));
    cut = cut || kept < found.size();
    // Directory order is arbitrary, so the first entries by name have to be picked out of all of
    // them before the rest is dropped.
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(kept), found.end(), naturallyBefore);
    found.resize(kept);
    return found;
}

void fillMenu(juce::PopupMenu& menu, const juce::File& folder, juce::StringArray& paths, int& nextId,
              const PresetMenuContext& context, MenuScan& scan, int depth)
{
    std::error_code error;
    const auto real = std::filesystem::canonical(std::filesystem::path(folder.getFullPathName().toStdString()), error);
    // Compared by real path, so a folder reached a second time through a link adds nothing and its
    // submenu stays empty. A folder whose path cannot be resolved is passed over in the same way.
    if (error || ! scan.visited.insert(real).second)
        return;
    const auto room = [&scan] { return maxMenuEntries - scan.entries; };
    // The top folder has depth 0. Folders at depth 8 still list their files but get no submenus of
    // their own.
    if (depth < maxMenuDepth)
        for (const auto& sub : sortedChildren(folder, true, "*", room(), scan.cut))
        {
            // The list was made with the room there was before the loop, and the submenus use it
            // up. If the first of three folders holds 999 files, it takes all 1000 entries, and
            // the second one ends the loop here.
            if (room() <= 0)
            {
                scan.cut = true;
                break;
            }
            juce::PopupMenu subMenu;
            subMenu.setLookAndFeel(context.menuLookAndFeel);
            ++scan.entries;
            fillMenu(subMenu, sub, paths, nextId, context, scan, depth + 1);
            // Each id must match its place in paths: id n belongs to paths[n - 1]. A folder takes
            // an id too, after its contents. With folder A holding x.xml, and y.xml beside it, x
            // gets 1, A gets 2 and y gets 3. Adding a path without raising nextId, or the reverse,
            // would make later items load the wrong file.
            paths.add(sub.getFullPathName());
            ++nextId;
            menu.addSubMenu(sub.getFileName(), subMenu, true);
        }
    // The list is already limited to the room left, so this loop needs no check of its own.
    for (const auto& file : sortedChildren(folder, false, "*.xml", room(), scan.cut))
    {
        // Files the filter turns down stay visible but cannot be chosen, and they still take an
        // id.
        const bool enabled = ! context.itemFilter || context.itemFilter(file);
        paths.add(file.getFullPathName());
        menu.addItem(nextId, file.getFileNameWithoutExtension(), enabled, false);
        ++nextId;
        ++scan.entries;
    }
}

bool loadWith(const PresetMenuContext& context, const juce::File& file)
{
    // The context's own function comes first and the handler is the fallback; with neither, the
    // result is false.
    return context.load ? context.load(file)
                        : context.presetHandler != nullptr && context.presetHandler->loadPreset(file);
}

bool saveWith(const PresetMenuContext& context, const juce::File& file)
{
    return context.save ? context.save(file)
                        : context.presetHandler != nullptr && context.presetHandler->savePreset(file);
}
} // namespace

PresetWidget::MenuRunner& PresetWidget::menuRunner()
{
    // Returned by reference, so that assigning to it replaces the runner for every editor. A menu
    // closed without a choice answers with 0.
    static MenuRunner runner = [](juce::PopupMenu& menu, juce::Component* target, std::function<void(int)> done) {
        auto options = juce::PopupMenu::Options();
        if (target != nullptr)
            options = options.withTargetComponent(target);
        menu.showMenuAsync(options, std::move(done));
    };
    return runner;
}

namespace
{
// Every chooser still open, each kept until its own answer: one editor's
// chooser never ends another's. JUCE deletes this at its shutdown, while its
// message loop still runs, rather than the library's static destruction.
class OpenChoosers : public juce::DeletedAtShutdown
{
public:
    ~OpenChoosers() override { clearSingletonInstance(); }

    juce::FileChooser& add(std::unique_ptr<juce::FileChooser> chooser)
    {
        // The vector may move its pointers when it grows, but the choosers stay where they are, so
        // the returned reference remains valid until remove().
        choosers.push_back(std::move(chooser));
        return *choosers.back();
    }

    void remove(const juce::FileChooser* chooser)
    {
        choosers.erase(std::remove_if(choosers.begin(), choosers.end(),
                                      [chooser](const auto& open) { return open.get() == chooser; }),
                       choosers.end());
    }

    std::size_t size() const noexcept { return choosers.size(); }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(OpenChoosers)

private:
    std::vector<std::unique_ptr<juce::FileChooser>> choosers;
};

JUCE_IMPLEMENT_SINGLETON(OpenChoosers)
} // namespace

PresetWidget::ChooserRunner& PresetWidget::chooserRunner()
{
    static ChooserRunner runner = [](const juce::String& title, const juce::File& start, const juce::String& pattern,
                                     bool forSaving, std::function<void(const juce::File&)> done) {
        // The chooser must outlive this call, because launchAsync() returns before the user has
        // answered.
        auto& chooser = OpenChoosers::getInstance()->add(std::make_unique<juce::FileChooser>(title, start, pattern));
        const int flags = forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                          | juce::FileBrowserComponent::warnAboutOverwriting
                                    : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        chooser.launchAsync(flags, [done](const juce::FileChooser& c) {
            const auto* answered = &c;
            // A cancelled chooser yields a default File, which the callers test for.
            done(c.getResult());
            // Not from inside its own callback.
            juce::MessageManager::callAsync([answered] {
                // By then the list may already have been deleted at shutdown; asking without
                // creating avoids making a new one. The pointer serves only as an address to
                // compare.
                if (auto* open = OpenChoosers::getInstanceWithoutCreating())
                    open->remove(answered);
            });
        });
    };
    return runner;
}

std::size_t PresetWidget::openChooserCount()
{
    // Asking for the count must not create the list.
    const auto* open = OpenChoosers::getInstanceWithoutCreating();
    return open != nullptr ? open->size() : 0;
}

PresetWidget::CommandRunner& PresetWidget::commandRunner()
{
    // Detached: the host must not be left with an opener to reap.
    static CommandRunner runner = [](const juce::StringArray& arguments) {
        std::vector<std::string> list;
        for (const auto& a : arguments)
            list.push_back(a.toStdString());
        return Platform::startDetached(list);
    };
    return runner;
}

PresetWidget::PresetWidget(KZ::PluginEditorCommons& owner, PluginProcessor& p)
    : editor(owner), processor(p), context(p.getReverbManager().getPresetHandler(), &owner)
{
    auto& reverb = processor.getReverbManager();
    // Both functions refer to the processor's manager itself, and every copy of the context
    // carries them along. They must not be called once that manager is gone.
    context.load = [&reverb](const juce::File& file) { return reverb.loadPreset(file); };
    context.save = [&reverb](const juce::File& file) { return reverb.savePreset(file); };
    reverb.presetNameChanged.connect(this, [this](const juce::String& name) { setPresetName(name); });
    // A preset that does not load says why in the error popup.
    reverb.presetLoadFailed.connect(this, [this](const juce::String& path, const juce::String& reason) {
        processor.postWarning(loadWarningId,
                              { "The preset could not be loaded:", juce::File(path).getFileName(), reason });
    });
}

PresetWidget::~PresetWidget() = default;

void PresetWidget::setPresetName(const juce::String& name)
{
    // Without the button in the element map, the new name is simply not shown.
    if (auto* button = dynamic_cast<KZ::GUIButton*>(editor.findElement(MainFrameIds::presetButton)))
        button->setLabelText({ name });
}

PresetMenuContext PresetWidget::themedContext() const
{
    // The description, and with it the editor's look, exists only once the editor is set up.
    auto themed = context;
    // A look already set in the context wins. Only the copy is filled in, so the editor's look is
    // asked for again each time a menu opens.
    if (themed.menuLookAndFeel == nullptr)
        if (auto* gui = editor.getGUIDescription())
            themed.menuLookAndFeel = gui->lookAndFeel.get();
    return themed;
}

void PresetWidget::openPresetMenu()
{
    if (auto* button = dynamic_cast<KZ::GUIButton*>(editor.findElement(MainFrameIds::presetButton)))
        showPresetListMenu(themedContext(), &button->getInnerButton());
}

void PresetWidget::openOptionsMenu()
{
    if (auto* button = dynamic_cast<KZ::GUIButton*>(editor.findElement(MainFrameIds::presetOptionsButton)))
        showPresetOptionsMenu(themedContext(), &button->getInnerButton());
}

void PresetWidget::showPresetOptionsMenu(const PresetMenuContext& context, juce::Component* target)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(context.menuLookAndFeel);
    menu.addItem(1, "Save");
    menu.addSeparator();
    menu.addItem(2, "Load");
    menu.addSeparator();
    menu.addItem(3, "Open Folder");
    // The context is copied into the callback, because the caller's may be gone when the menu
    // answers. A result of 0 matches none of the ids.
    menuRunner()(menu, target, [guarded = Guarded(context)](int result) {
        if (! guarded.editorAlive())
            return;
        if (result == 1)
            showSavePresetDialog(guarded.context);
        else if (result == 2)
            showLoadPresetDialog(guarded.context);
        else if (result == 3)
            revealPresetFolder(guarded.context);
    });
}

void PresetWidget::showPresetListMenu(const PresetMenuContext& context, juce::Component* target)
{
    if (! folderOrAlert(context))
        return;
    juce::PopupMenu menu;
    menu.setLookAndFeel(context.menuLookAndFeel);
    juce::StringArray paths;
    // Ids start at 1 because 0 means that nothing was chosen.
    int nextId = 1;
    fillPresetMenu(menu, *folderOf(context), paths, nextId, context);
    // paths is captured by value: the local array is gone by the time the user chooses.
    menuRunner()(menu, target, [guarded = Guarded(context), paths](int result) {
        if (result <= 0 || ! guarded.editorAlive())
            return;
        // Undoes the numbering of fillMenu(): id 3 is paths[2]. An id past the end becomes an
        // empty path, which the test for an absolute path turns away.
        const auto path = result - 1 < paths.size() ? paths[result - 1] : juce::String();
        // A folder's own id has no item.
        if (juce::File::isAbsolutePath(path) && ! juce::File(path).isDirectory())
            loadWith(guarded.context, juce::File(path));
    });
}

void PresetWidget::fillPresetMenu(juce::PopupMenu& menu, const juce::File& folder, juce::StringArray& paths,
                                  int& nextId, const PresetMenuContext& context)
{
    MenuScan scan;
    // paths and nextId continue from the caller's values, so on entry nextId must be one more than
    // the number of paths.
    fillMenu(menu, folder, paths, nextId, context, scan, 0);
    if (scan.cut)
    {
        // Its id has no file: choosing it does nothing.
        paths.add({});
        // The item is disabled and serves as a notice only. The empty path added for it keeps ids
        // and paths in step.
        menu.addItem(nextId++, "More files than the menu shows: open the folder", false, false);
    }
}

void PresetWidget::showLoadPresetDialog(const PresetMenuContext& context)
{
    if (! folderOrAlert(context))
        return;
    chooserRunner()("Load Preset", *folderOf(context), "*.xml", false,
                    [guarded = Guarded(context)](const juce::File& file) {
                        // A default File means the user cancelled. The editor may also have been
                        // closed while the chooser was open.
                        if (file != juce::File() && guarded.editorAlive())
                            loadWith(guarded.context, file);
                    });
}

void PresetWidget::showSavePresetDialog(const PresetMenuContext& context)
{
    if (! folderOrAlert(context))
        return;
    chooserRunner()("Save Preset", *folderOf(context), "*.xml", true,
                    [guarded = Guarded(context)](const juce::File& file) {
                        if (file == juce::File() || ! guarded.editorAlive())
                            return;
                        // The menus and the arrows list "*.xml" only: a name typed
                        // without it must not save a preset they never show.
                        const auto target = file.getFileName().endsWithIgnoreCase(".xml")
                                                ? file
                                                : file.getSiblingFile(file.getFileName() + ".xml");
                        // At this point "Hall" has become "Hall.xml" and "Hall.v2" has become
                        // "Hall.v2.xml". The editor can be dereferenced because editorAlive() was
                        // checked above in the same call.
                        if (! saveWith(guarded.context, target))
                            showWriteFailureAlert(*guarded.editor);
                    });
}

void PresetWidget::revealPresetFolder(const PresetMenuContext& context)
{
    if (! folderOrAlert(context))
        return;
    const auto path = folderOf(context)->getFullPathName();
    // The path is an argument of its own, so spaces in it need no quoting.
    if (commandRunner()({ "xdg-open", path }))
        return;
    // Without a file manager to hand it to, the user at least learns where it is.
    if (const Guarded guarded(context); guarded.editorAlive())
        showAlert(*guarded.editor, { "The folder could not be opened (xdg-open is not installed).", "It is:", path });
}

void PresetWidget::showPresetFolderMissingAlert(KZ::PluginEditorCommons& editor)
{
    // Shares its window id with the other alerts, so whichever comes last takes the place of the
    // one on screen.
    showAlert(editor, { "Preset folder does not exist! Please reinstall the plugin properly",
                        "to have the preset folder created! You may also need to restart",
                        "your DAW or reinstantiate this plugin." });
}

void PresetWidget::showWriteFailureAlert(KZ::PluginEditorCommons& editor)
{
    // Each string is one line of the message label, so a longer text has to be broken by hand.
    showAlert(editor, { "Preset file could not be written. Please check if you have sufficient",
                        "space and privileges to access the chosen folder and save the file!" });
}
