// Scratch directories, environment variables and the working directory for the DOS
// helper tests, each put back when the test ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kaldo::testing {

// Owns a new directory under the system's temporary one and removes it with all its contents at
// the end. It cannot be copied, since two owners would remove the same root.
class ScratchTree {
public:
    ScratchTree() {
        std::string templ = (std::filesystem::temp_directory_path() / "kaldo-dos-XXXXXX").string();
        // mkdtemp writes the final name over the X's in templ, so the string must be writable and
        // holds the real path afterwards.
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        // The temporary directory may be reached through a symbolic link. Resolving it lets Path
        // results equal paths derived from the working directory.
        root_ = std::filesystem::canonical(templ).string();
    }
    ~ScratchTree() {
        std::error_code ec;
        // Read-only directories made by a test would stop the removal.
        for (auto& e : std::filesystem::recursive_directory_iterator(root_, ec))
            if (e.is_directory(ec)) std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                                                 std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& rel) const { return root_ + "/" + rel; }

    // Creates a file (and its directories) holding text; mode when given.
    std::string File(const std::string& rel, const std::string& text = "x", std::optional<mode_t> mode = {}) {
        std::string p = Path(rel);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the mode changes or a script is run.
        std::ofstream(p, std::ios::binary) << text;
        if (mode) ::chmod(p.c_str(), *mode);
        return p;
    }
    std::string Dir(const std::string& rel) {
        std::string p = Path(rel);
        std::filesystem::create_directories(p);
        return p;
    }

private:
    std::string root_;
};

// Sets a variable for one scope. The old value is copied because setenv can invalidate the pointer
// from getenv, and an empty optional means the variable was unset and must be removed again.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

// Declare it after the ScratchTree it enters: destruction runs in reverse, so the directory is
// left before it is removed.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }

private:
    std::filesystem::path old_;
};

}  // namespace kaldo::testing
