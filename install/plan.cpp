/*
 * Turns the player's installation choices into an ordered list of folder and copy steps, querying
 * the disk only to see whether files and folders exist. planInstallation drives a Planner, which
 * appends the steps and remembers in made_ every game path that an earlier step creates. Because
 * of that, each copy's replaces flag and each folder check see the folder as the run will leave
 * it. Backups are planned before the copies that overwrite their files, and each copy carries the
 * car rows whose names include its target. carRows builds each car's target names from row
 * numbers.
 */
#include "install/plan.h"

#include "base/paths.h"
#include "text/cp1252.h"

#include <algorithm>
#include <set>

namespace obrinex {

// The five sound files a package may carry, each paired with the TargetFileSet member that names
// its game file, so the backup and install loops read the target name through the member pointer.
const PackageSound kPackageSounds[5] = {
    {"sounds\\on.wav", &TargetFileSet::TargetSoundOn}, {"sounds\\off.wav", &TargetFileSet::TargetSoundOff},
    {"sounds\\0.wav", &TargetFileSet::TargetSound0},   {"sounds\\1.wav", &TargetFileSet::TargetSound1},
    {"sounds\\horn.wav", &TargetFileSet::TargetHorn},
};

// Plain concatenation, so the root folder text must already end in its separator: "C:\\g\\" with
// "models\\a.mod" gives "C:\\g\\models\\a.mod".
std::string InstallPlan::path(const PlanPath& at) const {
    return (at.root == PlanRoot::Package ? packageDir : gameDir) + at.relative;
}

namespace {

// Compares without case against all eight names of the set; empty entries of the set are skipped,
// so they never match.
bool hasName(const TargetFileSet& set, const std::string& name) {
    for (const std::string* own :
         {&set.TargetModel1, &set.TargetModel2, &set.TargetModel3, &set.TargetSoundOn, &set.TargetSoundOff,
          &set.TargetSound0, &set.TargetSound1, &set.TargetHorn}) {
        if (!own->empty() && equalNoCase(*own, name)) {
            return true;
        }
    }
    return false;
}

// Builds the steps while keeping track of what the earlier steps will have made, so that each
// step sees the folder as the run will leave it.
class Planner {
  public:
    Planner(const InstallChoices& choices, FileQueries& files) : choices_(choices), files_(files) {
        plan_.packageDir = choices.packageDir;
        plan_.gameDir = choices.gameDir;
    }

    InstallPlan take() { return std::move(plan_); }

    // A file counts as present when an earlier planned step copies to it, even if the disk does
    // not hold it yet.
    bool gameFileExists(const std::string& relative) {
        return made_.count(key(relative)) > 0 || files_.fileExists(plan_.gameDir + relative);
    }
    bool packageFileExists(const std::string& relative) {
        return files_.fileExists(plan_.packageDir + relative);
    }

    // A folder of the game, created unless it exists already.
    void ensureFolder(const std::string& relative) {
        if (made_.count(key(relative)) > 0 || files_.directoryExists(plan_.gameDir + relative)) {
            return;
        }
        createFolder(relative);
    }
    // Adds the step without checking; used for a game folder the player asked to create, and the
    // run skips a Folder step whose folder already exists.
    void createFolder(const std::string& relative) {
        made_.insert(key(relative));
        PlanStep step;
        step.action = PlanStep::Action::Folder;
        step.to = {PlanRoot::Game, relative};
        plan_.steps.push_back(std::move(step));
    }

    // A copy onto a game file; none when the target's name is empty.
    void copy(PlanPath from, const std::string& folder, const std::string& name, std::vector<int> rows) {
        if (name.empty()) {
            return;
        }
        const std::string to = folder + name;
        PlanStep step;
        step.action = PlanStep::Action::Copy;
        step.from = std::move(from);
        step.to = {PlanRoot::Game, to};
        // Read before the target joins made_, so it tells whether the file existed before this
        // step; a second copy onto the same name, such as the colour over the first map, gets
        // true.
        step.replaces = gameFileExists(to);
        step.rows = std::move(rows);
        plan_.steps.push_back(std::move(step));
        made_.insert(key(to));
    }

    // The installation's car rows that have `name` among their game file names.
    std::vector<int> rowsNamed(const std::string& name) const {
        // A name used by two chosen cars yields both rows, so the step records every car that
        // depends on that file.
        std::vector<int> rows;
        for (const auto& car : choices_.cars) {
            if (hasName(car.names, name)) {
                rows.push_back(car.row);
            }
        }
        return rows;
    }
    std::vector<int> allRows() const {
        std::vector<int> rows;
        for (const auto& car : choices_.cars) {
            rows.push_back(car.row);
        }
        return rows;
    }

    void addMap(const std::string& name) { plan_.maps.push_back(name); }

  private:
    static std::string key(const std::string& relative) { return pathKey(relative); }

    const InstallChoices& choices_;
    FileQueries& files_;
    InstallPlan plan_;
    std::set<std::string> made_;
};

} // namespace

// Rows whose lookup leaves TargetModel1 empty are dropped; rows {4, 9} where only 4 has a first
// model name give one car.
std::vector<PlanCar> carRows(const std::vector<int>& rows) {
    std::vector<PlanCar> cars;
    for (int row : rows) {
        PlanCar car{row, {}};
        lookupTargetFiles(row, car.names);
        if (!car.names.TargetModel1.empty()) {
            cars.push_back(car);
        }
    }
    return cars;
}

InstallPlan planInstallation(const InstallChoices& choices, FileQueries& files) {
    Planner plan(choices, files);
    const auto package = [](const std::string& relative) { return PlanPath{PlanRoot::Package, relative}; };
    const auto game = [](const std::string& relative) { return PlanPath{PlanRoot::Game, relative}; };

    // The game folder itself (relative "") comes first, since the other two folders are created
    // inside it.
    if (choices.createGameFolder) {
        plan.createFolder("");
        plan.createFolder("models");
        plan.createFolder("maps");
    }

    // Planned before the model copies so the backups take the game's current models, not the new
    // ones; only names present at this point get a step.
    if (choices.modelBackup) {
        plan.ensureFolder("install_backup");
        const TargetFileSet& names = *choices.modelBackup;
        for (const std::string* name : {&names.TargetModel1, &names.TargetModel2, &names.TargetModel3}) {
            if (!name->empty() && plan.gameFileExists("models\\" + *name)) {
                plan.copy(game("models\\" + *name), "install_backup\\", *name, {});
            }
        }
    }
    plan.ensureFolder("models");
    plan.ensureFolder("maps");

    // Every car gets the one source model under both its first and second model names; an empty
    // name adds no step.
    for (const auto& car : choices.cars) {
        plan.copy(package(choices.sourceModel), "models\\", car.names.TargetModel1,
                  plan.rowsNamed(car.names.TargetModel1));
        plan.copy(package(choices.sourceModel), "models\\", car.names.TargetModel2,
                  plan.rowsNamed(car.names.TargetModel2));
    }
    // The extra model goes to the choices' own third name, once for the run, not once per car.
    if (!choices.sourceExtraModel.empty()) {
        plan.copy(package(choices.sourceExtraModel), "models\\", choices.names.TargetModel3,
                  plan.rowsNamed(choices.names.TargetModel3));
    }

    for (const auto& name : choices.maps) {
        plan.copy(package("maps\\" + name), "maps\\", name, plan.allRows());
        plan.addMap(name);
    }

    // With no maps the first map name is empty, so either colour copy below adds no step.
    const std::string firstMap = choices.maps.empty() ? std::string() : choices.maps.front();
    // Standard copies the package's first map onto the same target again; as a later step on that
    // path it is planned as a replacement.
    if (choices.colour == ColourChoice::Standard) {
        plan.copy(package("maps\\" + firstMap), "maps\\", firstMap, plan.allRows());
    } else if (choices.colour == ColourChoice::File && !choices.colourFile.empty()) {
        plan.copy(package("color\\" + choices.colourFile), "maps\\", firstMap, plan.allRows());
    }

    // Placed before the sound install loop so the old sounds are copied aside first.
    if (choices.backupSounds) {
        plan.ensureFolder("install_backup");
        for (const auto& sound : kPackageSounds) {
            const std::string& name = choices.names.*sound.target;
            if (!name.empty() && plan.gameFileExists("sounds\\" + name)) {
                plan.copy(game("sounds\\" + name), "install_backup\\", name, {});
            }
        }
    }
    if (choices.installSounds) {
        plan.ensureFolder("sounds");
        for (const auto& sound : kPackageSounds) {
            const std::string& name = choices.names.*sound.target;
            // A sound is installed only when the package holds its file; the target name comes
            // from the choices, and an empty one adds no step.
            if (plan.packageFileExists(sound.file)) {
                plan.copy(package(sound.file), "sounds\\", name, plan.rowsNamed(name));
            }
        }
    }
    // The vehicles table is backed up only when present, and before its install step; the new
    // table belongs to all rows.
    if (choices.backupVehicles) {
        plan.ensureFolder("install_backup");
        if (plan.gameFileExists("tables\\vehicles.bin")) {
            plan.copy(game("tables\\vehicles.bin"), "install_backup\\", "vehicles.bin", {});
        }
    }
    if (choices.installVehicles) {
        plan.ensureFolder("tables");
        if (plan.packageFileExists("tables\\vehicles.bin")) {
            plan.copy(package("tables\\vehicles.bin"), "tables\\", "vehicles.bin", plan.allRows());
        }
    }
    return plan.take();
}

} // namespace obrinex
