{ SYSTEM: the interface of the standard unit that every program uses.

  The scanner itself enters the standard types (Boolean, Byte, Char,
  Comp, Double, Extended, Integer, LongInt, Pointer, Real, ShortInt,
  Single, String, Text, Word), the constants Nil, True and False, the
  arrays Mem, MemW, Port and PortW, and Self; they are not repeated here.

  Some standard routines take arguments that no Pascal heading can
  describe (optional or repeated arguments, any ordinal or numeric
  type, a type instead of a value).  Each is declared with one
  representative parameter list and marked "special". }
unit System;

interface

const
  MaxInt = 32767;
  MaxLongInt = 2147483647;

var
  { Overlay manager state }
  OvrCodeList: Word;
  OvrHeapSize: Word;
  OvrDebugPtr: Pointer;
  OvrHeapOrg: Word;
  OvrHeapPtr: Word;
  OvrHeapEnd: Word;
  OvrLoadList: Word;
  OvrDosHandle: Word;
  OvrEmsHandle: Word;

  { Heap manager }
  HeapOrg: Pointer;
  HeapPtr: Pointer;
  FreePtr: Pointer;
  FreeMin: Word;
  HeapError: Pointer;

  { Program termination and run-time state }
  ExitProc: Pointer;
  ExitCode: Integer;
  ErrorAddr: Pointer;
  PrefixSeg: Word;
  StackLimit: Word;
  InOutRes: Integer;
  RandSeed: LongInt;
  FileMode: Byte;
  Test8087: Byte;

  { Standard text files }
  Input: Text;
  Output: Text;

  { Interrupt vectors saved at start-up }
  SaveInt00: Pointer;
  SaveInt02: Pointer;
  SaveInt1B: Pointer;
  SaveInt23: Pointer;
  SaveInt24: Pointer;
  SaveInt34: Pointer;
  SaveInt35: Pointer;
  SaveInt36: Pointer;
  SaveInt37: Pointer;
  SaveInt38: Pointer;
  SaveInt39: Pointer;
  SaveInt3A: Pointer;
  SaveInt3B: Pointer;
  SaveInt3C: Pointer;
  SaveInt3D: Pointer;
  SaveInt3E: Pointer;
  SaveInt3F: Pointer;
  SaveInt75: Pointer;

{ Flow control }
procedure Exit;                       { special: no arguments, leaves the current routine }
procedure Halt(Code: Word);           { special: Code is optional }
procedure RunError(Code: Byte);       { special: Code is optional }

{ Dynamic memory }
procedure New(var P: Pointer);        { special: any pointer; New(P, Init) and New(PType, Init) call a constructor }
procedure Dispose(var P: Pointer);    { special: any pointer; Dispose(P, Done) calls a destructor }
procedure GetMem(var P: Pointer; Size: Word);
procedure FreeMem(var P: Pointer; Size: Word);
procedure Mark(var P: Pointer);
procedure Release(var P: Pointer);
function MaxAvail: LongInt;
function MemAvail: LongInt;

{ Ordinal routines }
procedure Inc(var X: LongInt; N: LongInt);  { special: any ordinal variable; N is optional }
procedure Dec(var X: LongInt; N: LongInt);  { special: any ordinal variable; N is optional }
function Odd(X: LongInt): Boolean;
function Ord(X: LongInt): LongInt;          { special: any ordinal value }
function Pred(X: LongInt): LongInt;         { special: any ordinal value, result of the same type }
function Succ(X: LongInt): LongInt;         { special: any ordinal value, result of the same type }
function Chr(X: Byte): Char;
function Hi(X: Word): Byte;                 { special: Integer or Word }
function Lo(X: Word): Byte;                 { special: Integer or Word }
function Swap(X: Word): Word;               { special: Integer or Word, result of the same type }
function UpCase(Ch: Char): Char;

{ Arithmetic }
function Abs(X: Real): Real;                { special: integer or real, result of the same type }
function Sqr(X: Real): Real;                { special: integer or real, result of the same type }
function ArcTan(X: Real): Real;
function Cos(X: Real): Real;
function Sin(X: Real): Real;
function Exp(X: Real): Real;
function Ln(X: Real): Real;
function Sqrt(X: Real): Real;
function Frac(X: Real): Real;
function Int(X: Real): Real;
function Pi: Real;
function Round(X: Real): LongInt;
function Trunc(X: Real): LongInt;
function Random(Range: Word): Word;         { special: without Range the result is a Real in 0..1 }
procedure Randomize;

{ Strings }
function Concat(S1, S2: String): String;    { special: any number of strings }
function Copy(S: String; Index: Integer; Count: Integer): String;
procedure Delete(var S: String; Index: Integer; Count: Integer);
procedure Insert(Source: String; var S: String; Index: Integer);
function Length(S: String): Integer;
function Pos(Substr: String; S: String): Byte;
procedure Str(X: Real; var S: String);      { special: any integer or real, with optional :Width:Decimals }
procedure Val(S: String; var V; var Code: Integer);  { special: V is any integer or real variable }

{ Memory, addresses and sizes }
function Addr(var X): Pointer;              { special: any variable or routine }
function Seg(var X): Word;                  { special: any variable or routine }
function Ofs(var X): Word;                  { special: any variable or routine }
function Ptr(Segment, Offset: Word): Pointer;
function CSeg: Word;
function DSeg: Word;
function SSeg: Word;
function SPtr: Word;
function SizeOf(var X): Word;               { special: a variable or a type identifier }
function TypeOf(var X): Pointer;            { special: an object variable or object type }
procedure FillChar(var X; Count: Word; Value: Byte);  { special: Value is a Byte or a Char }
procedure Move(var Source, Dest; Count: Word);

{ Files of every kind }
procedure Assign(var F; Name: String);      { F is any file variable }
procedure Reset(var F; RecSize: Word);      { special: RecSize only for untyped files, optional }
procedure Rewrite(var F; RecSize: Word);    { special: RecSize only for untyped files, optional }
procedure Close(var F);
procedure Erase(var F);
procedure Rename(var F; NewName: String);
function Eof(var F): Boolean;               { special: F is optional (Input) }
function IOResult: Integer;

{ Typed and untyped files }
function FilePos(var F): LongInt;
function FileSize(var F): LongInt;
procedure Seek(var F; N: LongInt);
procedure Truncate(var F);
procedure BlockRead(var F: File; var Buf; Count: Word; var Result: Word);   { special: Result is optional }
procedure BlockWrite(var F: File; var Buf; Count: Word; var Result: Word);  { special: Result is optional }

{ Text files }
procedure Append(var F: Text);
procedure Flush(var F: Text);
function Eoln(var F: Text): Boolean;        { special: F is optional (Input) }
function SeekEof(var F: Text): Boolean;     { special: F is optional (Input) }
function SeekEoln(var F: Text): Boolean;    { special: F is optional (Input) }
procedure SetTextBuf(var F: Text; var Buf; Size: Word);  { special: Size is optional }
procedure Read(var F: Text; var V);         { special: F is optional (Input or a typed file); any number of variables }
procedure ReadLn(var F: Text; var V);       { special: F is optional (Input); any number of variables, or none }
procedure Write(var F: Text; V: String);    { special: F optional (Output or a typed file); any number of values, :Width:Decimals }
procedure WriteLn(var F: Text; V: String);  { special: F is optional (Output); any number of values, or none }

{ Directories and the command line }
procedure ChDir(S: String);
procedure MkDir(S: String);
procedure RmDir(S: String);
procedure GetDir(D: Byte; var S: String);
function ParamCount: Word;
function ParamStr(Index: Word): String;

{ The additions of the 7.0 real-mode unit.  A source of the 5.5 dialect
  that names none of them lists as before: they are only seen where used. }
type
  PChar = ^Char;
  OpenString = String;                  { special: a VAR string parameter of any declared length }

var
  Test8086: Byte;
  SelectorInc: Word;
  Seg0040: Word;
  SegA000: Word;
  SegB000: Word;
  SegB800: Word;

procedure Break;                        { special: leaves the innermost FOR, WHILE or REPEAT }
procedure Continue;                     { special: goes on with the next iteration of the innermost loop }
procedure Include(var S; I: Byte);      { special: any set variable and a value of its base type }
procedure Exclude(var S; I: Byte);      { special: any set variable and a value of its base type }
function High(X: LongInt): LongInt;     { special: an ordinal type, array or string type, or a variable of one }
function Low(X: LongInt): LongInt;      { special: an ordinal type, array or string type, or a variable of one }
function Assigned(P: Pointer): Boolean; { special: a pointer or procedural variable }

implementation

end.
