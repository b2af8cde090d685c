// Scratch databases for the parameter database tests: a private directory holding a
// KALDO.DB built from keyed records, and readers for what the file holds afterwards.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "params/param_block.h"

namespace kaldo::test {

// A record whose key is key and whose other bytes carry a pattern of seed, so a test can
// tell which record ended up where and that no byte was lost.
inline ParamBlock KeyedRecord(std::string_view key, std::uint8_t seed) {
    ParamBlock p{};
    std::uint8_t* b = RecordBytes(p);
    for (std::size_t i = 0; i < ParamBlockSize; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    p.recordKey.assign(key);
    return p;
}

class ScratchDatabase {
public:
    ScratchDatabase() {
        std::string templ = (std::filesystem::temp_directory_path() / "kaldo-db-XXXXXX").string();
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = templ;
        path_ = dir_ + "/KALDO.DB";
    }
    ~ScratchDatabase() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& Path() const { return path_; }
    std::string TempPath() const { return dir_ + "/KALDO.$$$"; }
    const std::string& Dir() const { return dir_; }

    void Write(const std::vector<ParamBlock>& records) const { WriteBytes(Bytes(records)); }
    void WriteBytes(const std::string& bytes) const { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }

    std::string Contents() const { return ReadAll(path_); }
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string Bytes(const std::vector<ParamBlock>& records) {
        std::string out;
        for (const ParamBlock& r : records) out.append(reinterpret_cast<const char*>(RecordBytes(r)), ParamBlockSize);
        return out;
    }

private:
    std::string dir_;
    std::string path_;
};

}  // namespace kaldo::test
