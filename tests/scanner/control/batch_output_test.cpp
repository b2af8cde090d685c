// kaldolist's listings on standard output: written in large pieces, in order with the
// messages when both go to one file, and a write that fails fails the batch.
#include <gtest/gtest.h>
#include <stdio.h>  // fopencookie

#include <cerrno>
#include <string>
#include <vector>

#include "tests/scanner/control/batch_fixture.h"

namespace kaldo {
namespace {

using test::BatchWords;
using test::ScratchDir;
using test::Slurp;

// A stream that takes `room` bytes and then fails as a full disk does, counting the
// writes that reach it.
struct Sink {
    std::size_t room;
    std::string text;
    int writes = 0;

    static ssize_t Write(void* cookie, const char* data, std::size_t size) {
        auto* self = static_cast<Sink*>(cookie);
        ++self->writes;
        const std::size_t taken = std::min(size, self->room - self->text.size());
        if (taken == 0) {
            errno = ENOSPC;
            return -1;
        }
        self->text.append(data, taken);
        return static_cast<ssize_t>(taken);
    }
    std::FILE* Open() {
        const cookie_io_functions_t io = {nullptr, &Sink::Write, nullptr, nullptr};
        return fopencookie(this, "w", io);
    }
};

std::string Program(int statements, bool broken = false) {
    std::string text = "PROGRAM P;\nVAR I, Total: Integer;\nBEGIN\n";
    for (int k = 0; k < statements; ++k) text += "  Total := Total + I * " + std::to_string(k) + ";\n";
    return text + (broken ? "  { never closed\n" : "") + "END.\n";
}

std::vector<std::string> Words(std::vector<std::string> words, const std::vector<std::string>& files) {
    words.insert(words.end(), files.begin(), files.end());
    return words;
}

TEST(BatchOutput, AFailedWriteOnStandardOutputFailsTheBatch) {
    ScratchDir dir;
    const std::vector<std::string> files = {"A.PAS", "B.PAS", "C.PAS"};
    for (const std::string& f : files) dir.write(f, Program(60));
    const std::vector<std::string> words = Words({"-q", "-s", "crossReference=Comprehensive"}, files);
    Sink whole{std::size_t{1} << 30, {}};
    std::FILE* out = whole.Open();
    char* errText = nullptr;
    std::size_t errSize = 0;
    std::FILE* err = open_memstream(&errText, &errSize);
    ASSERT_EQ(RunBatch(BatchWords(words, 1), out, err), BatchAllListed);
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(std::string(errText, errSize), "");
    std::free(errText);
    ASSERT_GT(whole.text.size(), 3000u);

    // Full at once, or in the second file; the stream buffered as the program's standard
    // output is, or not at all (the files listed at once then write to it one by one).
    std::vector<char> buffer(std::size_t{1} << 20);
    for (const std::size_t room : {std::size_t{0}, whole.text.size() / 2}) {
        for (const bool buffered : {true, false}) {
            for (const int jobs : {1, 4}) {
                const std::string label = "room " + std::to_string(room) + (buffered ? ", buffered" : "") +
                                          ", -j " + std::to_string(jobs);
                Sink sink{room, {}};
                out = sink.Open();
                if (buffered)
                    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
                else
                    std::setvbuf(out, nullptr, _IONBF, 0);
                err = open_memstream(&errText, &errSize);
                const int status = RunBatch(BatchWords(words, jobs), out, err);
                std::fclose(out);
                std::fclose(err);
                const std::string said(errText, errSize);
                std::free(errText);
                EXPECT_EQ(status, BatchFileFailed) << label << "\n" << said;
                EXPECT_NE(said.find("kaldolist: cannot write the listings to standard output"), std::string::npos)
                    << label << "\n" << said;
                EXPECT_EQ(sink.text, whole.text.substr(0, room)) << label;
            }
        }
    }
}

// A listing longer than the run holds at once, on a file that refuses every write: the
// run reports it, and the batch fails.
TEST(BatchOutput, AFailedWriteOnAFileFailsTheBatch) {
    ScratchDir dir;
    dir.write("A.PAS", Program(3000));
    std::FILE* out = std::fopen("/dev/full", "w");
    ASSERT_NE(out, nullptr);
    char* errText = nullptr;
    std::size_t errSize = 0;
    std::FILE* err = open_memstream(&errText, &errSize);
    EXPECT_EQ(RunBatch(BatchWords({"-q", "A.PAS"}, 1), out, err), BatchFileFailed);
    std::fclose(out);
    std::fclose(err);
    const std::string said(errText, errSize);
    std::free(errText);
    EXPECT_NE(said.find("Error writing to output file."), std::string::npos) << said;
}

// Standard output and standard error on one file (`2>&1`): a message follows everything
// listed before it, as when nothing is buffered, also after listings longer than the run
// holds at once.
TEST(BatchOutput, ListingsAndMessagesOnOneFileKeepTheirOrder) {
    ScratchDir dir;
    const std::vector<std::string> files = {"A.PAS", "B.PAS", "C.PAS", "D.PAS"};
    dir.write("A.PAS", Program(3000));
    dir.write("B.PAS", Program(2500));
    dir.write("C.PAS", Program(30, true));
    dir.write("D.PAS", Program(20, true));
    const std::vector<std::string> words = Words({"-s", "crossReference=Comprehensive"}, files);
    std::vector<char> buffer(std::size_t{1} << 20);
    auto listInto = [&](const std::string& name, bool buffered, int jobs) {
        std::FILE* out = std::fopen(name.c_str(), "a");
        std::FILE* err = std::fopen(name.c_str(), "a");
        if (buffered)
            std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
        else
            std::setvbuf(out, nullptr, _IONBF, 0);
        std::setvbuf(err, nullptr, _IONBF, 0);
        EXPECT_EQ(RunBatch(BatchWords(words, jobs), out, err), BatchFileFailed) << name;
        std::fclose(out);
        std::fclose(err);
        // The summary line's time is the one thing that may differ between runs.
        std::string text = Slurp(dir.path(name));
        const std::size_t last = text.rfind("\nkaldolist: ");
        if (last != std::string::npos) text.erase(text.rfind(", ") + 2);
        return text;
    };
    const std::string expected = listInto("UNBUFFERED.TXT", false, 1);
    ASSERT_NE(expected.find("C.PAS: "), std::string::npos);
    ASSERT_LT(expected.find("PROGRAM P"), expected.find("B.PAS: "));
    ASSERT_GT(expected.find("C.PAS: "), std::size_t{256} << 10);  // past several held pieces
    for (const int jobs : {1, 4})
        EXPECT_EQ(listInto("BUFFERED" + std::to_string(jobs) + ".TXT", true, jobs), expected) << "-j " << jobs;
}

// Many small listings on a file are not flushed one by one: they reach it in pieces of
// the stream's buffer.
TEST(BatchOutput, SmallListingsGoOutInLargePieces) {
    ScratchDir dir;
    std::vector<std::string> files;
    for (int k = 0; k < 40; ++k) {
        files.push_back("P" + std::to_string(k) + ".PAS");
        dir.write(files.back(), Program(10 + k));
    }
    const std::vector<std::string> words = Words({"-q", "-s", "crossReference=Comprehensive"}, files);
    std::vector<char> buffer(std::size_t{128} << 10);
    for (const int jobs : {1, 4}) {
        Sink sink{std::size_t{1} << 30, {}};
        std::FILE* out = sink.Open();
        std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
        EXPECT_EQ(RunBatch(BatchWords(words, jobs), out, stderr), BatchAllListed);
        std::fclose(out);
        ASSERT_GT(sink.text.size(), 40 * 2000u);
        EXPECT_LE(sink.writes, static_cast<int>(sink.text.size() / buffer.size()) + 1)
            << "-j " << jobs << ": " << sink.text.size() << " bytes";
    }
}

}  // namespace
}  // namespace kaldo
