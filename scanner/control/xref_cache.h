// The XREF files a run over many sources reads again and again (the standard units', and
// the units it lists before the programs that use them), each read and checked once: a
// file is read again when it is no longer the same file (device, inode, size,
// modification and change times) or was changed, by another than the run, too recently
// for its time stamps to tell. Safe to share between the threads of a batch run.
#pragma once

#include <memory>
#include <string>

#include "scanner/symbols/xref_file.h"

namespace kaldo {

class XrefFileCache final : public ParsedXrefStore {
public:
    XrefFileCache();
    ~XrefFileCache();
    XrefFileCache(const XrefFileCache&) = delete;
    XrefFileCache& operator=(const XrefFileCache&) = delete;

    std::shared_ptr<const ParsedXref> Find(const std::string& path, const struct stat& seen) override;
    bool Keep(const std::string& path, const struct stat& seen, std::size_t size,
              std::shared_ptr<const ParsedXref> parsed) override;
    void KeepWritten(const struct stat& written, std::shared_ptr<const ParsedXref> parsed) override;

private:
    struct Files;
    std::unique_ptr<Files> files;
};

}  // namespace kaldo
