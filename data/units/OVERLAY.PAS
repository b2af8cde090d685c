{ OVERLAY: the overlay manager: loads overlaid units from the .OVR
  file, optionally through expanded memory, into the overlay buffer. }
unit Overlay;

interface

const
  { Values of OvrResult }
  ovrOk = 0;
  ovrError = -1;
  ovrNotFound = -2;
  ovrNoMemory = -3;
  ovrIOError = -4;
  ovrNoEMSDriver = -5;
  ovrNoEMSMemory = -6;

var
  OvrResult: Integer;
  OvrTrapCount: Word;
  OvrLoadCount: Word;

procedure OvrInit(FileName: String);
procedure OvrInitEMS;
procedure OvrSetBuf(Size: LongInt);
function OvrGetBuf: LongInt;
procedure OvrSetRetry(Size: LongInt);
function OvrGetRetry: LongInt;
procedure OvrClearBuf;

implementation

end.
