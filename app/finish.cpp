// Finish: the checks of the choice page, the optional content and its page "Advanced", and
// the installation run: the choices turned into a plan, the plan carried out, every failed
// file named in one box.
#include "app/application.h"
#include "app/main_window.h"
#include "base/errors.h"
#include "base/paths.h"
#include "install/installation.h"
#include "install/plan.h"
#include "install/run_plan.h"
#include "ledger/ledger.h"
#include "package/package_report.h"

#include <algorithm>
#include <map>

namespace obrinex {

namespace {

// A package path of the state below the package folder.
std::string belowPackage(const std::string& path, const std::string& packageDir) {
    return path.compare(0, packageDir.size(), packageDir) == 0 ? path.substr(packageDir.size()) : path;
}

// At most this many files are named in the box, so that it fits on the screen.
constexpr std::size_t kNamedSharedFiles = 15;

// The lines of the box about files that another car uses: each other car, by its row, as the
// stock car's text and the car installed there, with its files below it.
std::string sharedFileLines(const std::vector<SharedFile>& shared, const UiText& texts,
                            const std::vector<std::string>& catalogue) {
    std::map<int, std::vector<const SharedFile*>> byRow;
    for (const SharedFile& file : shared) {
        byRow[file.row].push_back(&file);
    }
    std::string lines;
    std::size_t named = 0;
    std::size_t total = 0;
    // Every car is named; its file lines only while there is room for them.
    for (const auto& [row, files] : byRow) {
        total += files.size();
        const std::string stock = row >= 0 && row < static_cast<int>(catalogue.size())
                                      ? catalogue[static_cast<std::size_t>(row)]
                                      : files.front()->replaced;
        lines += (lines.empty() ? "" : "\r\n") + fillIn(texts.SharedCarText, {stock, files.front()->car});
        for (const SharedFile* file : files) {
            if (named == kNamedSharedFiles) {
                break;
            }
            lines += "\r\n    " + file->path;
            ++named;
        }
    }
    if (total > named) {
        lines += "\r\n" + fillIn(texts.MoreFilesText, {std::to_string(total - named)});
    }
    return lines;
}

} // namespace

std::string MainWindow::gameFolder() const {
    return withFinalSeparator(edit1.text());
}

void MainWindow::button5Click() {
    showPage(Page::Waehlen);
    form_.setFocus(&edit1);
    state_.HasOptionalContent = 0;
    state_.HasVehiclesBin = 0;
    const OptionalContent content = readOptionalContent(platform_.files, state_.PackageDir);
    if (!content.sounds.empty()) {
        state_.HasOptionalContent = 1;
        form_.find("Label27")->setEnabled(true);
        form_.find("CheckBox1")->setEnabled(true);
        button8.setCaption(state_.uiText.NextText);
    }
    if (content.vehiclesBin) {
        state_.HasVehiclesBin = 1;
        form_.find("Label28")->setEnabled(true);
        form_.find("CheckBox3")->setEnabled(true);
        button8.setCaption(state_.uiText.NextText);
        state_.HasOptionalContent = 1;
    }
}

void MainWindow::button8Click() {
    if (state_.HasOptionalContent != 0) {
        showPage(Page::Advanced);
        // The game's own sounds and table can be backed up only when it has them.
        const std::string game = gameFolder();
        for (const auto& sound : kPackageSounds) {
            if (platform_.files.fileExists(game + "sounds\\" + state_.*sound.target)) {
                form_.find("CheckBox2")->setEnabled(true);
                form_.find("Label29")->setEnabled(true);
            }
        }
        if (platform_.files.fileExists(game + "tables\\vehicles.bin")) {
            form_.find("CheckBox4")->setEnabled(true);
            form_.find("Label30")->setEnabled(true);
        }
        return;
    }

    if (!choicesComplete()) {
        platform_.boxes.show(BoxKind::Ok, app_.title(), state_.uiText.IncompleteText);
        return;
    }
    // The folder is tested as the user typed it; only the paths below it get the separator.
    if (platform_.files.directoryExists(edit1.text())) {
        runInstallation(GameFolder::Exists);
        return;
    }
    if (platform_.boxes.show(BoxKind::Warning, "Warning", state_.uiText.FolderMissingText) !=
        BoxAnswer::Yes) {
        return;
    }
    runInstallation(GameFolder::Create);
}

void MainWindow::button18Click() {
    state_.HasOptionalContent = 0;
    button8.click();
}

bool MainWindow::choicesComplete() const {
    const std::vector<int> marked = listBox2.markedRows();
    if (comboBox1.itemIndex() == -1 && (marked.empty() || edit1.text().empty())) {
        return false;
    }
    // Header and blank rows have no files: at least one real car must be chosen.
    if (marked.empty()) {
        return isCarRow(comboBox1.itemIndex());
    }
    return std::any_of(marked.begin(), marked.end(), isCarRow);
}

InstallChoices MainWindow::installChoices(GameFolder folder) {
    InstallChoices choices;
    choices.packageDir = state_.PackageDir;
    choices.gameDir = gameFolder();
    choices.createGameFolder = folder == GameFolder::Create;
    choices.sourceModel = belowPackage(state_.SourceModelPath, state_.PackageDir);
    choices.sourceExtraModel = belowPackage(state_.SourceExtraModelPath, state_.PackageDir);
    // The backup names are those of the car chosen in the drop-down, the only choice that
    // offers the backup.
    if (radioButton4.enabled() && radioButton4.checked()) {
        choices.modelBackup = static_cast<const TargetFileSet&>(state_);
    }

    const std::vector<int> marked = listBox2.markedRows();
    if (marked.empty()) {
        choices.cars.push_back({comboBox1.itemIndex(), state_});
    } else {
        // Each marked car gets the model; what follows uses the names of the highest marked car.
        choices.cars = carRows(marked);
        state_.CatalogueIndex = choices.cars.back().row;
        lookupTargetFiles();
    }
    choices.names = state_;

    for (int i = 0; i <= state_.SetupLineCount - 4 && i < kMaxMapFiles; ++i) {
        choices.maps.push_back(state_.MapFiles[static_cast<std::size_t>(i)]);
    }
    if (label24.visible() && comboBox2.visible()) {
        const int colour = comboBox2.itemIndex();
        if (colour == 0) {
            choices.colour = ColourChoice::Standard;
        } else if (colour > 0) {
            choices.colour = ColourChoice::File;
            choices.colourFile = comboBox2.text();
        }
    }
    choices.backupSounds = form_.get<CheckBox>("CheckBox2").checked();
    choices.installSounds = form_.get<CheckBox>("CheckBox1").checked();
    choices.backupVehicles = form_.get<CheckBox>("CheckBox4").checked();
    choices.installVehicles = form_.get<CheckBox>("CheckBox3").checked();
    return choices;
}

void MainWindow::runInstallation(GameFolder folder) {
    InstallationRequest request;
    request.choices = installChoices(folder);
    const InstallPlan preview = planInstallation(request.choices, platform_.files);
    // ListBox3 holds the maps of this run: a run tried again does not list them twice.
    auto& listBox3 = form_.get<ListBox>("ListBox3");
    listBox3.clear();
    for (const auto& name : preview.maps) {
        listBox3.add(name);
    }
    request.log = logChoice(listBox3.items());
    request.time = ledgerTime(platform_.now());
    request.waiting.limit = lockWait_;
    Busy* busy = platform_.busy;
    if (busy != nullptr) {
        request.waiting.whileWaiting = [busy] { busy->waiting(); };
    }
    // Asked under the lock, before anything is written.
    request.confirmShared = [this](const std::vector<SharedFile>& shared) {
        return platform_.boxes.show(BoxKind::Warning, "Warning",
                                    fillIn(state_.uiText.SharedFilesQuestionText,
                                           {sharedFileLines(shared, state_.uiText, comboBox1.items())})) ==
               BoxAnswer::Yes;
    };
    InstallationOutcome outcome = obrinex::runInstallation(platform_.files, request);
    if (busy != nullptr) {
        busy->done();
    }
    // "No" to the files that another car uses: nothing was written, the page stays as it was.
    if (outcome.status == InstallationOutcome::Status::Declined) {
        return;
    }
    lastFinishRun_ = FinishRun{outcome.plan, outcome.run};
    // The list shows the log as the run found it on the disk, with the rows it recorded.
    listView1.rows() = listViewRows(outcome.log.rows);
    if (outcome.run.folderError != 0) {
        throw IoError(outcome.run.folderError);
    }
    // Every file that failed is named at once, and after them what stopped the run before a
    // game file was replaced (a full disk fails the copies first, then the ledger); the page
    // stays, nothing is recorded, and Finish can be pressed again.
    if (!outcome.run.journalError.empty()) {
        throw AppError(outcome.run.failures.empty()
                           ? outcome.run.journalError
                           : failureListText(outcome.run.failures) + "\r\n" + outcome.run.journalError);
    }
    if (!outcome.run.failures.empty()) {
        throw AppError(failureListText(outcome.run.failures));
    }
    if (!outcome.done()) {
        throw AppError(outcome.error);
    }
    if (request.log.kind == LogChoice::Kind::Multiple) {
        // The recording walked the marked rows; the last one stays the chosen row.
        state_.CatalogueIndex = request.log.rows.back();
        lookupTargetFiles();
    }
    showPage(Page::Fertig);
}

std::optional<InstallPlan> MainWindow::plannedFinish() {
    if (!choicesComplete()) {
        return std::nullopt;
    }
    const GameFolder folder =
        platform_.files.directoryExists(edit1.text()) ? GameFolder::Exists : GameFolder::Create;
    return planInstallation(installChoices(folder), platform_.files);
}

} // namespace obrinex
