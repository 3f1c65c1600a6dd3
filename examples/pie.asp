<%@ Language=VBScript %>
<%
' A pie chart with labels: one slice per share, counter-clockwise from three
' o'clock, each labelled outside the pie beside its middle; labels on the
' left are measured so that they end at the pie. Published as GIF.
Option Explicit
Dim kanvo, cx, cy, radius, start
Dim pi

pi = 4 * Atn(1)
cx = 160: cy = 100: radius = 70
start = 0

Set kanvo = Server.CreateObject("Kanvo.ctlKanvo")
kanvo.kanvLoadImage Server.MapPath("img/pie_bg.png")
kanvo.kanvSetTextMode 1
Slice "Rent 40%", 40, RGB(220, 60, 60)
Slice "Food 25%", 25, RGB(60, 160, 60)
Slice "Travel 20%", 20, RGB(60, 90, 220)
Slice "Other 15%", 15, RGB(240, 190, 40)
kanvo.kanvSaveImage Server.MapPath("out/pie.gif")
kanvo.kanvClearBuffer

' Draws the next slice of share percent and its label.
Sub Slice(label, share, fill)
    Dim a1, a2, middle, lx, ly, w
    a1 = start * 2 * pi / 100
    a2 = (start + share) * 2 * pi / 100
    kanvo.kanvDrawPie cx - radius, cy - radius, cx + radius, cy + radius, _
        CInt(cx + radius * Cos(a1)), CInt(cy - radius * Sin(a1)), _
        CInt(cx + radius * Cos(a2)), CInt(cy - radius * Sin(a2)), RGB(0, 0, 0), fill, 0
    middle = (a1 + a2) / 2
    lx = cx + (radius + 8) * Cos(middle)
    ly = cy - (radius + 8) * Sin(middle) - 7
    If Cos(middle) < 0 Then
        w = kanvo.kanvTextWidth(label, "Arial", 13, 0, 0, 0, 0)
        lx = lx - w
    End If
    kanvo.kanvDrawText label, "Arial", 13, 0, 0, 0, CInt(lx), CInt(ly), 0
    Response.Write label & " at " & CInt(lx) & "," & CInt(ly) & vbCrLf
    start = start + share
End Sub
%><p><img src="out/pie.gif" alt="a pie chart with four slices"></p>
