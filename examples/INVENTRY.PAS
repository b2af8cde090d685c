{$DEFINE DEMO}
program Inventry;

{ A small stock keeper: loads a few items, prints the stock list and what to reorder. }

uses Stock, Reports;

{$I INVCONST.INC}

var
  List : TStockList;

{$IFDEF DEMO}
procedure LoadDemo(var L : TStockList);
begin
  AddItem(L, New(PItem, Init('B-100', 'Bolts M6', 420, 500, 0.05)));
  AddItem(L, New(PItem, Init('N-200', 'Nuts M6', 80, 500, 0.03)));
  AddItem(L, New(PPerishable, Init('G-310', 'Glue, fast', 12, 40, 4.20, 2)));
  AddItem(L, New(PPerishable, Init('P-400', 'Paint, white', 30, 20, 11.50, 90)));
end;
{$ELSE}
procedure LoadDemo(var L : TStockList);
begin
  WriteLn('No demo data in this build.');
end;
{$ENDIF}

function Confirm(Question : string) : Boolean;
var
  Answer : Char;
begin
  Write(Question, ' (Y/N)? ');
  ReadLn(Answer);
  Confirm := UpCase(Answer) = 'Y';
end;

begin
  InitList(List);
  LoadDemo(List);
  PrintStock(List);
  WriteLn;
  PrintReorders(List);
  if (ParamCount > 0) and (ParamStr(1) = '/ASK') then
    if Confirm('Clear the list') then
      ClearList(List);
  ClearList(List);
end.
