{$R+,S+,V-}
unit Stock;

{ Stock items: plain goods and perishable goods, both kept on one list. }

interface

{$I INVCONST.INC}

type
  PItem = ^TItem;
  TItem = object
    Code     : ItemCode;
    Name     : ItemName;
    OnHand   : Integer;
    Target   : Integer;
    UnitCost : Real;
    Next     : PItem;
    constructor Init(ACode : ItemCode; AName : ItemName;
                     AOnHand, ATarget : Integer; ACost : Real);
    destructor Done; virtual;
    function Value : Real; virtual;
    function Kind : Char; virtual;
    function NeedsReorder : Boolean;
  end;

  PPerishable = ^TPerishable;
  TPerishable = object(TItem)
    DaysLeft : Integer;
    constructor Init(ACode : ItemCode; AName : ItemName;
                     AOnHand, ATarget : Integer; ACost : Real;
                     ADays : Integer);
    function Value : Real; virtual;
    function Kind : Char; virtual;
  end;

  TStockList = record
    First : PItem;
    Count : Integer;
  end;

procedure InitList(var List : TStockList);
procedure AddItem(var List : TStockList; Item : PItem);
procedure ClearList(var List : TStockList);
function TotalValue(var List : TStockList) : Real;

implementation

constructor TItem.Init(ACode : ItemCode; AName : ItemName;
                       AOnHand, ATarget : Integer; ACost : Real);
begin
  Code := ACode;
  Name := AName;
  OnHand := AOnHand;
  Target := ATarget;
  UnitCost := ACost;
  Next := nil;
end;

destructor TItem.Done;
begin
end;

function TItem.Value : Real;
begin
  Value := OnHand * UnitCost;
end;

function TItem.Kind : Char;
begin
  Kind := 'G';
end;

function TItem.NeedsReorder : Boolean;
begin
  NeedsReorder := (Target > 0) and (OnHand * 100 < Target * ReorderPct);
end;

constructor TPerishable.Init(ACode : ItemCode; AName : ItemName;
                             AOnHand, ATarget : Integer; ACost : Real;
                             ADays : Integer);
begin
  TItem.Init(ACode, AName, AOnHand, ATarget, ACost);
  DaysLeft := ADays;
end;

function TPerishable.Value : Real;
var
  V : Real;
begin
  V := TItem.Value;
  { goods close to their date are worth half }
  if DaysLeft <= 2 then
    V := V / 2;
  Value := V;
end;

function TPerishable.Kind : Char;
begin
  Kind := 'P';
end;

procedure InitList(var List : TStockList);
begin
  List.First := nil;
  List.Count := 0;
end;

procedure AddItem(var List : TStockList; Item : PItem);
var
  Last : PItem;
begin
  if List.Count >= MaxItems then
  begin
    Dispose(Item, Done);
    Exit;
  end;
  if List.First = nil then
    List.First := Item
  else
  begin
    Last := List.First;
    while Last^.Next <> nil do
      Last := Last^.Next;
    Last^.Next := Item;
  end;
  Inc(List.Count);
end;

procedure ClearList(var List : TStockList);
var
  Item : PItem;
begin
  while List.First <> nil do
  begin
    Item := List.First;
    List.First := Item^.Next;
    Dispose(Item, Done);
  end;
  List.Count := 0;
end;

function TotalValue(var List : TStockList) : Real;
var
  Item : PItem;
  Sum  : Real;
begin
  Sum := 0.0;
  Item := List.First;
  while Item <> nil do
  begin
    Sum := Sum + Item^.Value;
    Item := Item^.Next;
  end;
  TotalValue := Sum;
end;

end.
