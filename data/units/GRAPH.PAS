{ GRAPH: device-independent graphics through loadable drivers and
  stroked fonts: drawing, filling, text, viewports, pages and palettes. }
unit Graph;

interface

const
  { Results of GraphResult }
  grOk = 0;
  grNoInitGraph = -1;
  grNotDetected = -2;
  grFileNotFound = -3;
  grInvalidDriver = -4;
  grNoLoadMem = -5;
  grNoScanMem = -6;
  grNoFloodMem = -7;
  grFontNotFound = -8;
  grNoFontMem = -9;
  grInvalidMode = -10;
  grError = -11;
  grIOerror = -12;
  grInvalidFont = -13;
  grInvalidFontNum = -14;

  { Graphics drivers }
  CurrentDriver = -128;
  Detect = 0;
  CGA = 1;
  MCGA = 2;
  EGA = 3;
  EGA64 = 4;
  EGAMono = 5;
  IBM8514 = 6;
  HercMono = 7;
  ATT400 = 8;
  VGA = 9;
  PC3270 = 10;

  { Graphics modes of each driver }
  CGAC0 = 0;
  CGAC1 = 1;
  CGAC2 = 2;
  CGAC3 = 3;
  CGAHi = 4;
  MCGAC0 = 0;
  MCGAC1 = 1;
  MCGAC2 = 2;
  MCGAC3 = 3;
  MCGAMed = 4;
  MCGAHi = 5;
  EGALo = 0;
  EGAHi = 1;
  EGA64Lo = 0;
  EGA64Hi = 1;
  EGAMonoHi = 3;
  HercMonoHi = 0;
  ATT400C0 = 0;
  ATT400C1 = 1;
  ATT400C2 = 2;
  ATT400C3 = 3;
  ATT400Med = 4;
  ATT400Hi = 5;
  VGALo = 0;
  VGAMed = 1;
  VGAHi = 2;
  PC3270Hi = 0;
  IBM8514Lo = 0;
  IBM8514Hi = 1;

  { Colours }
  Black = 0;
  Blue = 1;
  Green = 2;
  Cyan = 3;
  Red = 4;
  Magenta = 5;
  Brown = 6;
  LightGray = 7;
  DarkGray = 8;
  LightBlue = 9;
  LightGreen = 10;
  LightCyan = 11;
  LightRed = 12;
  LightMagenta = 13;
  Yellow = 14;
  White = 15;
  MaxColors = 15;

  { Line styles and widths }
  SolidLn = 0;
  DottedLn = 1;
  CenterLn = 2;
  DashedLn = 3;
  UserBitLn = 4;
  NormWidth = 1;
  ThickWidth = 3;

  { Fonts, text directions and sizes }
  DefaultFont = 0;
  TriplexFont = 1;
  SmallFont = 2;
  SansSerifFont = 3;
  GothicFont = 4;
  HorizDir = 0;
  VertDir = 1;
  UserCharSize = 0;

  { Clipping and Bar3D tops }
  ClipOn = True;
  ClipOff = False;
  TopOn = True;
  TopOff = False;

  { Fill patterns }
  EmptyFill = 0;
  SolidFill = 1;
  LineFill = 2;
  LtSlashFill = 3;
  SlashFill = 4;
  BkSlashFill = 5;
  LtBkSlashFill = 6;
  HatchFill = 7;
  XHatchFill = 8;
  InterleaveFill = 9;
  WideDotFill = 10;
  CloseDotFill = 11;
  UserFill = 12;

  { Operators of PutImage and SetWriteMode }
  NormalPut = 0;
  CopyPut = 0;
  XORPut = 1;
  OrPut = 2;
  AndPut = 3;
  NotPut = 4;

  { Text justification }
  LeftText = 0;
  CenterText = 1;
  RightText = 2;
  BottomText = 0;
  TopText = 2;

type
  PaletteType = record
    Size: Byte;
    Colors: array[0..MaxColors] of ShortInt;
  end;

  LineSettingsType = record
    LineStyle: Word;
    Pattern: Word;
    Thickness: Word;
  end;

  TextSettingsType = record
    Font: Word;
    Direction: Word;
    CharSize: Word;
    Horiz: Word;
    Vert: Word;
  end;

  FillSettingsType = record
    Pattern: Word;
    Color: Word;
  end;

  FillPatternType = array[1..8] of Byte;

  PointType = record
    X, Y: Integer;
  end;

  ViewPortType = record
    X1, Y1, X2, Y2: Integer;
    Clip: Boolean;
  end;

  ArcCoordsType = record
    X, Y: Integer;
    XStart, YStart: Integer;
    XEnd, YEnd: Integer;
  end;

var
  { Memory allocation hooks of the graphics system }
  GraphGetMemPtr: Pointer;
  GraphFreeMemPtr: Pointer;

{ Initialisation, modes and errors }
procedure DetectGraph(var GraphDriver, GraphMode: Integer);
procedure InitGraph(var GraphDriver: Integer; var GraphMode: Integer; PathToDriver: String);
procedure CloseGraph;
procedure GraphDefaults;
procedure RestoreCrtMode;
procedure SetGraphMode(Mode: Integer);
function GetGraphMode: Integer;
function GetMaxMode: Integer;
procedure GetModeRange(GraphDriver: Integer; var LoMode, HiMode: Integer);
function GetModeName(ModeNumber: Integer): String;
function GetDriverName: String;
function GraphResult: Integer;
function GraphErrorMsg(ErrorCode: Integer): String;
function InstallUserDriver(Name: String; AutoDetectPtr: Pointer): Integer;
function InstallUserFont(FontFileName: String): Integer;
function RegisterBGIdriver(Driver: Pointer): Integer;
function RegisterBGIfont(Font: Pointer): Integer;
procedure SetGraphBufSize(BufSize: Word);

{ Screen, viewports and pages }
procedure ClearDevice;
procedure SetViewPort(X1, Y1, X2, Y2: Integer; Clip: Boolean);
procedure GetViewSettings(var ViewPort: ViewPortType);
procedure ClearViewPort;
procedure SetActivePage(Page: Word);
procedure SetVisualPage(Page: Word);
function GetMaxX: Integer;
function GetMaxY: Integer;
procedure GetAspectRatio(var XAsp, YAsp: Word);
procedure SetAspectRatio(XAsp, YAsp: Word);

{ Current position }
function GetX: Integer;
function GetY: Integer;
procedure MoveTo(X, Y: Integer);
procedure MoveRel(DX, DY: Integer);

{ Pixels, lines and outlines }
procedure PutPixel(X, Y: Integer; Pixel: Word);
function GetPixel(X, Y: Integer): Word;
procedure Line(X1, Y1, X2, Y2: Integer);
procedure LineTo(X, Y: Integer);
procedure LineRel(DX, DY: Integer);
procedure SetLineStyle(LineStyle: Word; Pattern: Word; Thickness: Word);
procedure GetLineSettings(var LineInfo: LineSettingsType);
procedure SetWriteMode(WriteMode: Integer);
procedure Rectangle(X1, Y1, X2, Y2: Integer);
procedure DrawPoly(NumPoints: Word; var PolyPoints);
procedure Arc(X, Y: Integer; StAngle, EndAngle, Radius: Word);
procedure GetArcCoords(var ArcCoords: ArcCoordsType);
procedure Circle(X, Y: Integer; Radius: Word);
procedure Ellipse(X, Y: Integer; StAngle, EndAngle: Word; XRadius, YRadius: Word);

{ Filled shapes }
procedure Bar(X1, Y1, X2, Y2: Integer);
procedure Bar3D(X1, Y1, X2, Y2: Integer; Depth: Word; Top: Boolean);
procedure FillPoly(NumPoints: Word; var PolyPoints);
procedure FillEllipse(X, Y: Integer; XRadius, YRadius: Word);
procedure PieSlice(X, Y: Integer; StAngle, EndAngle, Radius: Word);
procedure Sector(X, Y: Integer; StAngle, EndAngle, XRadius, YRadius: Word);
procedure FloodFill(X, Y: Integer; Border: Word);
procedure SetFillStyle(Pattern: Word; Color: Word);
procedure SetFillPattern(Pattern: FillPatternType; Color: Word);
procedure GetFillSettings(var FillInfo: FillSettingsType);
procedure GetFillPattern(var FillPattern: FillPatternType);

{ Bit images }
function ImageSize(X1, Y1, X2, Y2: Integer): Word;
procedure GetImage(X1, Y1, X2, Y2: Integer; var BitMap);
procedure PutImage(X, Y: Integer; var BitMap; BitBlt: Word);

{ Colours and palettes }
procedure SetColor(Color: Word);
function GetColor: Word;
procedure SetBkColor(ColorNum: Word);
function GetBkColor: Word;
function GetMaxColor: Word;
procedure SetPalette(ColorNum: Word; Color: ShortInt);
procedure SetAllPalette(var Palette);
procedure GetPalette(var Palette: PaletteType);
procedure GetDefaultPalette(var Palette: PaletteType);
function GetPaletteSize: Integer;
procedure SetRGBPalette(ColorNum, RedValue, GreenValue, BlueValue: Integer);

{ Text }
procedure OutText(TextString: String);
procedure OutTextXY(X, Y: Integer; TextString: String);
procedure SetTextStyle(Font, Direction: Word; CharSize: Word);
procedure SetTextJustify(Horiz, Vert: Word);
procedure SetUserCharSize(MultX, DivX, MultY, DivY: Word);
procedure GetTextSettings(var TextInfo: TextSettingsType);
function TextHeight(TextString: String): Word;
function TextWidth(TextString: String): Word;

implementation

end.
