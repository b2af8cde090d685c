// Scratch databases for the parameter database tests: a private directory holding a
// KALDO.DB built from keyed records, and readers for what the file holds afterwards.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "params/defaults.h"
#include "params/param_block.h"

namespace kaldo::test {

// A sound record (the defaults) whose key is key and whose reserved bytes, input file and
// main colours carry seed, so a test can tell which record ended up where.
inline ParamBlock KeyedRecord(std::string_view key, std::uint8_t seed) {
    ParamBlock p = DefaultParamBlock();
    for (std::size_t i = 0; i < sizeof p.reserved0; ++i) p.reserved0[i] = static_cast<std::uint8_t>(seed + i * 7);
    p.inputFile.assign("FILE" + std::to_string(seed));
    p.mainForeground = static_cast<std::int16_t>(seed % 16);
    p.mainBackground = static_cast<std::int16_t>(seed % 8);
    p.recordKey = PStr<8>{};
    p.recordKey.assign(key);
    return p;
}

// The records of a database image by key and input file, for readable comparisons.
inline std::string Summary(const std::string& bytes) {
    std::string out = std::to_string(bytes.size()) + " bytes:";
    for (std::size_t at = 0; at + ParamBlockSize <= bytes.size(); at += ParamBlockSize) {
        ParamBlock p;
        std::memcpy(&p, bytes.data() + at, ParamBlockSize);
        out += " " + p.recordKey.str() + "/" + p.inputFile.str();
    }
    return out;
}

inline std::size_t FirstDifference(const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? std::string::npos : std::min(a.size(), b.size());
}

// Whole images compared byte for byte, reported by their summaries.
#define EXPECT_SAME_DATABASE(actual, expected)                                          \
    do {                                                                                \
        const std::string a_ = (actual), e_ = (expected);                               \
        EXPECT_EQ(::kaldo::test::Summary(a_), ::kaldo::test::Summary(e_));              \
        EXPECT_EQ(::kaldo::test::FirstDifference(a_, e_), std::string::npos) << "first differing byte"; \
    } while (0)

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
