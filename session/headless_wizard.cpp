/*
 * Sets up the headless wizard by building a ConfinedFileSystem over the two folders, a single
 * Services object that acts as Registry, MessageBoxes and Shell, a Platform made of these, and the
 * Application on top of it. The members' declaration order creates files_ and services_ before the
 * Platform that refers to them, and the Platform before the Application. Every box shown is
 * recorded in boxes_ with the answer it got. A click looks up a main-window control by name and
 * runs its click through the Application's dispatcher.
 */
#include "session/headless_wizard.h"

#include "app/installer_state.h"

namespace obrinex {

namespace {

// Answers only kGameRegistryValue. Any other name gives nothing.
class RecordKey : public RegistryKey {
  public:
    explicit RecordKey(std::string data) : data_(std::move(data)) {}
    std::optional<RegistryValueInfo> queryValue(const std::string& name) override {
        if (name != kGameRegistryValue) {
            return std::nullopt;
        }
        return RegistryValueInfo{RegBinary, static_cast<std::uint32_t>(data_.size())};
    }
    std::optional<std::string> readValue(const std::string& name, std::uint32_t size) override {
        if (name != kGameRegistryValue) {
            return std::nullopt;
        }
        // Gives the first size bytes, or all of the data when size is larger.
        return data_.substr(0, size);
    }

  private:
    std::string data_;
};

} // namespace

// The registry holds only the game's record, written as the game writes it: the folder's bytes
// and a closing NUL.
class HeadlessWizard::Services : public Registry, public MessageBoxes, public Shell {
  public:
    Services(HeadlessWizard& owner, std::string gameFolder)
        : owner_(owner), gameFolder_(std::move(gameFolder)) {}

    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path, RegistryAccess) override {
        // An empty game folder means no record exists, and any other key is absent as well.
        if (gameFolder_.empty() || path != kGameRegistryKey) {
            return nullptr;
        }
        // The NUL is counted in the value's size, so "C:\Game\" is reported as 9 bytes.
        return std::make_unique<RecordKey>(gameFolder_ + '\0');
    }

    BoxAnswer show(BoxKind kind, const std::string& title, const std::string& text) override {
        // The main window turns visible between its creation and its showing.
        ShownBox box{kind, title, text, BoxAnswer::Ok, !owner_.window().form().visible()};
        // The caller's answer function decides when one is set. Without it, a Warning gets No and
        // every other kind keeps Ok.
        if (owner_.answer) {
            box.answer = owner_.answer(box);
        } else if (kind == BoxKind::Warning) {
            box.answer = BoxAnswer::No;
        }
        owner_.boxes_.push_back(box);
        return box.answer;
    }

    // Opening with the shell does nothing, so no outside program starts.
    void open(const std::string&) override {}

  private:
    HeadlessWizard& owner_;
    std::string gameFolder_;
};

HeadlessWizard::HeadlessWizard(FileSystem& files, std::string packageFolder, std::string gameFolder)
    : files_(files, packageFolder, gameFolder), services_(std::make_unique<Services>(*this, gameFolder)) {
    // The package folder is the executable's folder; the name only titles the error boxes.
    const std::string executable = packageFolder.empty() ? std::string() : packageFolder + "obrinex.exe";
    platform_ = std::make_unique<Platform>(
        Platform{files_, *services_, *services_, *services_, executable, std::chrono::system_clock::now});
    app_ = std::make_unique<Application>(*platform_);
}

HeadlessWizard::~HeadlessWizard() = default;

void HeadlessWizard::start() {
    app_->start();
}

void HeadlessWizard::click(std::string_view control) {
    Control* target = window().form().find(control);
    // The handler runs through the Application's dispatcher, the same path a real click takes.
    app_->dispatch([target] { target->click(); });
}

std::vector<std::string> HeadlessWizard::errors() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : boxes_) {
        // Only Error boxes count, and they are listed in the order they were shown.
        if (box.kind == BoxKind::Error) {
            texts.push_back(box.text);
        }
    }
    return texts;
}

void HeadlessWizard::chooseLanguage(Language language) {
    // The language page's option buttons, in the order of the languages.
    static constexpr const char* buttons[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton6"};
    // The enum's value is the index into buttons.
    click(buttons[static_cast<int>(language)]);
}

} // namespace obrinex
