#include "plugin/editor/widgets/PresetWidget.h"

#include "framework/core/PresetHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"

namespace
{
constexpr const char* alertId = "dialogWindow_nopresetfile";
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
                   { "label_sourceSetup_msg", { 20, 60, 480, 120 }, 14.0f } };
    for (const auto& l : labels)
    {
        KZ::LabelDescription label;
        label.id = l.id;
        label.parent = alertId;
        label.layout = fixed(l.bounds);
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
    return context.presetHandler != nullptr ? context.presetHandler->getPresetFolder() : nullptr;
}

bool hasFolder(const PresetMenuContext& context)
{
    const auto* folder = folderOf(context);
    return folder != nullptr && folder->isDirectory();
}

// The menus answer later: the editor may be gone by then.
struct Guarded
{
    explicit Guarded(const PresetMenuContext& c) : context(c), editor(c.editor) {}
    PresetMenuContext context;
    juce::Component::SafePointer<KZ::PluginEditorCommons> editor;
    bool editorAlive() const { return editor != nullptr && ! editor->isClosed(); }
};

// True when the folder is there; otherwise the alert says it is missing.
bool folderOrAlert(const PresetMenuContext& context)
{
    if (hasFolder(context))
        return true;
    if (const Guarded guarded(context); guarded.editorAlive())
        PresetWidget::showPresetFolderMissingAlert(*guarded.editor);
    return false;
}

juce::Array<juce::File> sortedChildren(const juce::File& folder, int kind, const juce::String& pattern)
{
    auto found = folder.findChildFiles(kind, false, pattern);
    struct NaturalOrder
    {
        static int compareElements(const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareNatural(b.getFullPathName(), false);
        }
    } order;
    found.sort(order);
    return found;
}

bool loadWith(const PresetMenuContext& context, const juce::File& file)
{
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
    static MenuRunner runner = [](juce::PopupMenu& menu, juce::Component* target, std::function<void(int)> done) {
        auto options = juce::PopupMenu::Options();
        if (target != nullptr)
            options = options.withTargetComponent(target);
        menu.showMenuAsync(options, std::move(done));
    };
    return runner;
}

PresetWidget::ChooserRunner& PresetWidget::chooserRunner()
{
    static ChooserRunner runner = [](const juce::String& title, const juce::File& start, const juce::String& pattern,
                                     bool forSaving, std::function<void(const juce::File&)> done) {
        // The chooser must outlive its asynchronous run; it goes right after
        // its answer, so none is left for the library's unloading.
        static std::unique_ptr<juce::FileChooser> chooser;
        chooser = std::make_unique<juce::FileChooser>(title, start, pattern);
        const int flags = forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                          | juce::FileBrowserComponent::warnAboutOverwriting
                                    : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        chooser->launchAsync(flags, [done](const juce::FileChooser& c) {
            const auto* answered = &c;
            done(c.getResult());
            juce::MessageManager::callAsync([answered] {
                if (chooser.get() == answered)
                    chooser.reset();
            });
        });
    };
    return runner;
}

PresetWidget::CommandRunner& PresetWidget::commandRunner()
{
    static CommandRunner runner = [](const juce::StringArray& arguments) {
        juce::ChildProcess process;
        return process.start(arguments, 0);
    };
    return runner;
}

PresetWidget::PresetWidget(KZ::PluginEditorCommons& owner, PluginProcessor& p)
    : editor(owner), processor(p), context(p.getReverbManager().getPresetHandler(), &owner)
{
    auto& reverb = processor.getReverbManager();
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
    if (auto* button = dynamic_cast<KZ::GUIButton*>(editor.findElement("button_preset")))
        button->setLabelText({ name });
}

PresetMenuContext PresetWidget::themedContext() const
{
    // The description, and with it the editor's look, exists only once the editor is set up.
    auto themed = context;
    if (themed.menuLookAndFeel == nullptr)
        if (auto* gui = editor.getGUIDescription())
            themed.menuLookAndFeel = gui->lookAndFeel.get();
    return themed;
}

void PresetWidget::openPresetMenu()
{
    if (auto* button = dynamic_cast<KZ::GUIButton*>(editor.findElement("button_preset")))
        showPresetListMenu(themedContext(), &button->getInnerButton());
}

void PresetWidget::openOptionsMenu()
{
    if (auto* button = dynamic_cast<KZ::GUIButton*>(editor.findElement("button_presetOptions")))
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
    int nextId = 1;
    fillPresetMenu(menu, *folderOf(context), paths, nextId, context);
    menuRunner()(menu, target, [guarded = Guarded(context), paths](int result) {
        if (result <= 0 || ! guarded.editorAlive())
            return;
        const auto path = result - 1 < paths.size() ? paths[result - 1] : juce::String();
        // A folder's own id has no item.
        if (juce::File::isAbsolutePath(path) && ! juce::File(path).isDirectory())
            loadWith(guarded.context, juce::File(path));
    });
}

void PresetWidget::fillPresetMenu(juce::PopupMenu& menu, const juce::File& folder, juce::StringArray& paths,
                                  int& nextId, const PresetMenuContext& context)
{
    for (const auto& sub : sortedChildren(folder, juce::File::findDirectories, "*"))
    {
        juce::PopupMenu subMenu;
        subMenu.setLookAndFeel(context.menuLookAndFeel);
        fillPresetMenu(subMenu, sub, paths, nextId, context);
        paths.add(sub.getFullPathName());
        ++nextId;
        menu.addSubMenu(sub.getFileName(), subMenu, true);
    }
    for (const auto& file : sortedChildren(folder, juce::File::findFiles, "*.xml"))
    {
        const bool enabled = ! context.itemFilter || context.itemFilter(file);
        paths.add(file.getFullPathName());
        menu.addItem(nextId, file.getFileNameWithoutExtension(), enabled, false);
        ++nextId;
    }
}

void PresetWidget::showLoadPresetDialog(const PresetMenuContext& context)
{
    if (! folderOrAlert(context))
        return;
    chooserRunner()("Load Preset", *folderOf(context), "*.xml", false,
                    [guarded = Guarded(context)](const juce::File& file) {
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
                        if (! saveWith(guarded.context, file))
                            showWriteFailureAlert(*guarded.editor);
                    });
}

void PresetWidget::revealPresetFolder(const PresetMenuContext& context)
{
    if (! folderOrAlert(context))
        return;
    commandRunner()({ "xdg-open", folderOf(context)->getFullPathName() });
}

void PresetWidget::showPresetFolderMissingAlert(KZ::PluginEditorCommons& editor)
{
    showAlert(editor, { "Preset folder does not exist! Please reinstall the plugin properly",
                        "to have the preset folder created! You may also need to restart",
                        "your DAW or reinstantiate this plugin." });
}

void PresetWidget::showWriteFailureAlert(KZ::PluginEditorCommons& editor)
{
    showAlert(editor, { "Preset file could not be written. Please check if you have sufficient",
                        "space and privileges to access the chosen folder and save the file!" });
}
