{ TURBO3: compatibility with programs written for release 3 of the
  compiler: the Kbd file, the CBreak flag, 16-bit heap figures, real
  file positions and the old video routines. }
unit Turbo3;

interface

uses Crt;

var
  Kbd: Text;
  CBreak: Boolean absolute CheckBreak;

procedure AssignKbd(var F: Text);
function MemAvail: Integer;
function MaxAvail: Integer;
function LongFileSize(var F): Real;
function LongFilePos(var F): Real;
procedure LongSeek(var F; Pos: Real);
procedure NormVideo;
procedure HighVideo;
procedure LowVideo;

implementation

end.
