<%@ Language=VBScript %>
<%
' A text button as wide as its label: the label is measured first, then a
' rounded button of that width plus padding is drawn, centred on the strip,
' and the label written on it. ?label=... changes the text.
Option Explicit
Dim kanvo, label, face, size, textWidth, textHeight, padding, buttonWidth, bx

label = Request.QueryString("label")
If label = "" Then label = "Buy now"
face = "Arial"
size = 20
padding = 14

Set kanvo = Server.CreateObject("Kanvo.ctlKanvo")
kanvo.kanvLoadImage Server.MapPath("img/button_bg.png")
textWidth = kanvo.kanvTextWidth(label, face, size, 0, 0, 0, 0)
textHeight = kanvo.kanvTextHeight(label, face, size, 0, 0, 0, 0)
buttonWidth = textWidth + 2 * padding
If buttonWidth > 236 Then buttonWidth = 236
bx = (240 - buttonWidth) \ 2
kanvo.kanvDrawRRect bx, 4, bx + buttonWidth, 44, 16, 16, RGB(20, 60, 140), RGB(40, 100, 200), 0
kanvo.kanvSetTextMode 1
kanvo.kanvSetTextColor RGB(255, 255, 255)
kanvo.kanvDrawText label, face, size, 0, 0, 0, bx + padding, (48 - textHeight) \ 2, 0
kanvo.kanvSaveImage Server.MapPath("out/button.jpg")
kanvo.kanvClearBuffer
%><a href="#"><img src="out/button.jpg" alt="<%= Server.HTMLEncode(label) %>"></a>
<!-- label <%= textWidth %>x<%= textHeight %>, button <%= buttonWidth %> wide at <%= bx %> -->
