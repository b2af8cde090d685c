/*
 * Manages the output directory of a batch run. The constructor settles the page names, Open
 * prepares the directory, WritePage fills in one row and one page per input file, and WriteIndex
 * turns the rows into the index. WriteIndex reads the rows without a lock, so it belongs after the
 * last WritePage has returned.
 */
#include "scanner/listing/html_site.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace kaldo {

HtmlSite::HtmlSite(std::string directory, const std::vector<std::string>& inputFiles)
    : directory_(std::move(directory)), rows_(inputFiles.size()), written_(inputFiles.size(), false) {
    // One list serves the whole loop, so a file's page name can depend on the files before it.
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < inputFiles.size(); ++i) {
        rows_[i].file = inputFiles[i];
        rows_[i].href = HtmlPageName(inputFiles[i], taken);
    }
}

HtmlSite::~HtmlSite() {
    // Destroying a thread that is still joinable ends the program, so the destructor waits until
    // the old pages are deleted.
    if (deleting_.joinable()) deleting_.join();
}

bool HtmlSite::Open(std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec || !std::filesystem::is_directory(directory_)) {
        error = directory_ + ": " + (ec ? ec.message() : std::string("not a directory"));
        return false;
    }
    // Old pages are renamed out of the way now (a rename frees nothing) and deleted later,
    // beside the run: deleting them first costs about 6 % of a run that lists 2,000 files
    // again into the same directory.
    std::vector<std::string> old;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const std::filesystem::path page = PagePath(i);
        // symlink_status does not follow links, so a symbolic link under a page's name is left
        // where it is.
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(page, ec))) continue;
        // Staying in the same directory keeps the rename within one file system. For page a.html
        // and process 1234 the name is .a.html.old-1234.
        const std::filesystem::path aside =
            std::filesystem::path(directory_) / ("." + rows_[i].href + ".old-" + std::to_string(::getpid()));
        if (std::rename(page.c_str(), aside.c_str()) == 0) old.push_back(aside.string());
    }
    if (!old.empty()) {
        // The lambda owns a copy of the paths because the thread can outlive this call. The thread
        // gets its own copy of the lambda, so the fallback below can still run it.
        auto remove = [old] {
            for (const std::string& path : old) ::unlink(path.c_str());
        };
        try {
            deleting_ = std::thread(remove);
        } catch (const std::system_error&) {
            remove();
        }
    }
    return true;
}

std::string HtmlSite::PagePath(std::size_t index) const {
    return (std::filesystem::path(directory_) / rows_[index].href).string();
}

// Touches only the elements at `index`, which is what lets different files be written at the same
// time. The figures are stored before rendering and so reach the index even if the page fails.
bool HtmlSite::WritePage(std::size_t index, const HtmlCapture& capture, bool errors, std::string& error) {
    HtmlIndexRow& row = rows_[index];
    row.routines = capture.routineCount;
    row.identifiers = capture.identifierCount;
    row.errors = errors;
    HtmlFileWriter file;
    bool ok = file.Open(PagePath(index), error);
    if (ok) {
        try {
            RenderHtmlPage(capture, {row.file, "index.html", renderThreads_},
                           [&](std::string_view piece) { file.Write(piece); });
            ok = file.Commit(error);
        } catch (const std::bad_alloc&) {
            error = PagePath(index) + ": not enough memory to render the page";
            ok = false;
        }
    }
    written_[index] = ok ? 1 : 0;
    return ok;
}

bool HtmlSite::WriteIndex(std::string& error) {
    std::vector<HtmlIndexRow> rows = rows_;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!written_[i]) rows[i].href.clear();
    return WriteHtmlFile((std::filesystem::path(directory_) / "index.html").string(), RenderHtmlIndex(rows), error);
}

}  // namespace kaldo
