#include "scanner/lexer/include_files.h"

#include "scanner/control/scan.h"

namespace kaldo {

void SetUpInclude(Scan&) {
    // Include files are not read yet: the directive stays an ordinary comment.
}

bool GetIncludeChar(Scan& scan) {
    // No include file is ever opened yet, so any include reading ends at once and the
    // main file resumes.
    scan.incl.IncludeDepth = 0;
    scan.incl.ListIncludeLines = true;
    scan.incl.XrefIncludeText = true;
    scan.tok.InMainFile = true;
    return false;
}

}  // namespace kaldo
