{ PRINTER: the text file Lst, assigned to the first printer port when
  a program starts. }
unit Printer;

interface

var
  Lst: Text;

implementation

end.
