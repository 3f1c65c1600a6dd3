<%@ Language=VBScript %>
<%
' A hit counter: the count (?hits=..., here from the query; a site would
' keep it in a file) drawn as six digits on small rounded tiles, published
' as GIF.
Option Explicit
Dim kanvo, hits, digits, i, x

hits = Request.QueryString("hits")
If Not IsNumeric(hits) Then hits = 1234
hits = Int(CDbl(hits)) + 1
' Six tiles: past 999999 (or below 0) the count starts again at 0, as an
' odometer would.
If hits < 0 Or hits > 999999 Then hits = 0
digits = Right("000000" & hits, 6)

Set kanvo = Server.CreateObject("Kanvo.ctlKanvo")
kanvo.kanvLoadImage Server.MapPath("img/counter_bg.gif")
kanvo.kanvSetTextMode 1
kanvo.kanvSetTextColor RGB(96, 255, 96)
For i = 1 To 6
    x = 3 + (i - 1) * 21
    kanvo.kanvDrawRRect x, 3, x + 21, 30, 6, 6, RGB(90, 90, 90), RGB(0, 0, 0), 0
    kanvo.kanvDrawText Mid(digits, i, 1), "Courier New", 22, 0, 0, 0, x + 4, 4, 0
Next
kanvo.kanvSaveImage Server.MapPath("out/counter.gif")
kanvo.kanvClearBuffer
%><p>You are visitor number <img src="out/counter.gif" alt="<%= hits %>"></p>
