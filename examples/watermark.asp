<%@ Language=VBScript %>
<%
' A watermark on a photo. The photo's size is read back from the picture
' (kanvWidth, kanvHeight), so any photo takes the mark in its bottom right
' corner: bold text (kanvFontWeight) on a dark band, drawn opaque with the
' band's colour as its cell (kanvTextBackColor) so no white box shows. The
' result is published as a JPEG at quality 90 (kanvJpegQuality).
' ?text=... changes the mark.
Option Explicit
Dim kanvo, mark, face, size, photoWidth, photoHeight, markWidth, markHeight, bandTop, band

mark = Request.QueryString("text")
If mark = "" Then mark = "(c) Kanvo photos"
face = "Arial"
size = 16
band = RGB(24, 24, 32)

Set kanvo = Server.CreateObject("Kanvo.ctlKanvo")
kanvo.kanvLoadImage Server.MapPath("img/photo.jpg")
photoWidth = kanvo.kanvWidth
photoHeight = kanvo.kanvHeight

kanvo.kanvFontWeight = 700
markWidth = kanvo.kanvTextWidth(mark, face, size, 0, 0, 0, 0)
markHeight = kanvo.kanvTextHeight(mark, face, size, 0, 0, 0, 0)
bandTop = photoHeight - markHeight - 8
kanvo.kanvDrawRect 0, bandTop, photoWidth, photoHeight, band, band, 0
kanvo.kanvTextBackColor = band
kanvo.kanvSetTextColor RGB(255, 214, 64)
kanvo.kanvDrawText mark, face, size, 0, 0, 0, photoWidth - markWidth - 10, bandTop + 4, 0

kanvo.kanvJpegQuality = 90
kanvo.kanvSaveImage Server.MapPath("out/watermark.jpg")
kanvo.kanvClearBuffer
%><img src="out/watermark.jpg" width="<%= photoWidth %>" height="<%= photoHeight %>" alt="<%= Server.HTMLEncode(mark) %>">
<!-- photo <%= photoWidth %>x<%= photoHeight %>, mark <%= markWidth %>x<%= markHeight %> from y <%= bandTop %> -->
