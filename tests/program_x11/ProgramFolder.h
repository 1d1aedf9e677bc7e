// A program folder of the test's own, laid out as the built one, for a test
// whose editor writes beside itself: the import library keeps its settings
// (Tranvek.ini) beside its file, and a test that runs an import would
// otherwise leave them in the build's program folder, where every other test
// and the next run find them.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace x11test {

class CProgramFolder
{
public:
    // `folder` (one of the test's own) receives the editor's file itself,
    // which the editor finds its folder by (a hard link where the file
    // system allows, else a copy); plugin/ is a folder of its own whose
    // files link to the built ones; every other file and folder links to
    // the built one.
    CProgramFolder(const std::string& builtProgram, const std::string& folder)
    {
        namespace fs = std::filesystem;
        const fs::path program(builtProgram);
        m_program = (fs::path(folder) / program.filename()).string();
        std::error_code error;
        fs::create_hard_link(program, m_program, error);
        if (error)
            fs::copy_file(program, m_program);
        for (const fs::directory_entry& entry : fs::directory_iterator(program.parent_path())) {
            const fs::path name = entry.path().filename();
            const fs::path mine = fs::path(folder) / name;
            if (name == program.filename())
                continue;
            if (name == "plugin") {
                fs::create_directory(mine);
                for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
                    fs::create_symlink(file.path(), mine / file.path().filename());
                continue;
            }
            fs::create_symlink(entry.path(), mine);
        }
    }

    const std::string& Program() const { return m_program; }
    std::string Beside(const std::string& name) const
    {
        return (std::filesystem::path(m_program).parent_path() / name).string();
    }

private:
    std::string m_program;
};

} // namespace x11test
