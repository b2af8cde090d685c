{ GRAPH3: the graphics of release 3 of the compiler on the CGA:
  colour and high-resolution modes, points, lines, shapes, pictures,
  patterns, and turtle graphics. }
unit Graph3;

interface

const
  { Turtle headings in degrees }
  North = 0;
  East = 90;
  South = 180;
  West = 270;

{ Screen modes and colours }
procedure GraphMode;
procedure GraphColorMode;
procedure HiRes;
procedure HiResColor(Color: Integer);
procedure Palette(N: Integer);
procedure GraphBackground(Color: Integer);
procedure ColorTable(C1, C2, C3, C4: Integer);
procedure GraphWindow(X1, Y1, X2, Y2: Integer);

{ Points, lines and shapes }
procedure Plot(X, Y, Color: Integer);
procedure Draw(X1, Y1, X2, Y2, Color: Integer);
procedure Arc(X, Y, Angle, Radius, Color: Integer);
procedure Circle(X, Y, Radius, Color: Integer);
function GetDotColor(X, Y: Integer): Integer;
procedure FillScreen(Color: Integer);
procedure FillShape(X, Y, FillColor, BorderColor: Integer);
procedure FillPattern(X1, Y1, X2, Y2, Color: Integer);
procedure Pattern(var P);

{ Pictures }
procedure GetPic(var Buffer; X1, Y1, X2, Y2: Integer);
procedure PutPic(var Buffer; X, Y: Integer);

{ Turtle graphics }
procedure ClearScreen;
procedure Home;
procedure ShowTurtle;
procedure HideTurtle;
function TurtleThere: Boolean;
procedure PenUp;
procedure PenDown;
procedure SetPenColor(Color: Integer);
procedure Forwd(Dist: Integer);
procedure Back(Dist: Integer);
procedure TurnLeft(Angle: Integer);
procedure TurnRight(Angle: Integer);
procedure SetHeading(Angle: Integer);
function Heading: Integer;
procedure SetPosition(X, Y: Integer);
function Xcor: Integer;
function Ycor: Integer;
procedure TurtleWindow(X, Y, W, H: Integer);
procedure TurtleDelay(Delay: Integer);
procedure Wrap;
procedure NoWrap;

implementation

end.
