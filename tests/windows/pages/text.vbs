' Text drawn and measured. Fonts are the platform's own (Wine puts its own
' faces in for the Windows ones), so the figures are not compared: each
' measure goes out as "~ measure LABEL SIZE CHARACTERS WIDTH HEIGHT" and each
' drawn string as "~ cell PICTURE X Y WIDTH HEIGHT INK", which the comparison
' checks for being plausible and for text drawn inside the cell. What holds
' for any font is compared: what is written back, the measure of empty text,
' widths that add up, a cell height given as a negative size (within a pixel:
' the face's ascent and descent are rounded each on its own).
Dim k, faces, face, sizes, size, w, h, label, t, f, x, y
Set k = CreateObject("Kanvo.ctlKanvo")

Sub Measure(label, text, face, size, italic, underline, strikeout)
    w = k.kanvTextWidth(text, face, size, italic, underline, strikeout, 0)
    h = k.kanvTextHeight(text, face, size, italic, underline, strikeout, 0)
    Say "~ measure " & label & " " & size & " " & Len(text) & " " & w & " " & h
End Sub

' Draws and reports the cell, measured first with the same font.
Sub Draw(picture, text, face, size, x, y, ink)
    w = k.kanvTextWidth(text, face, size, 0, 0, 0, 0)
    h = k.kanvTextHeight(text, face, size, 0, 0, 0, 0)
    k.kanvSetTextColor ink
    k.kanvDrawText text, face, size, 0, 0, 0, x, y, 0
    Say "~ cell " & picture & " " & x & " " & y & " " & w & " " & h & " " & ink
End Sub

k.kanvNewImage 200, 100, RGB(255, 255, 255)
faces = Array("Arial", "Times New Roman", "Courier New", "Verdana", "DejaVu Sans", "No Such Face")
sizes = Array(8, 12, 20, 33)
For Each face In faces
    For Each size In sizes
        Measure Replace(face, " ", "_"), "Kanvo draws text", face, size, 0, 0, 0
    Next
Next
Measure "italic", "Kanvo draws text", "Arial", 20, 1, 0, 0
Measure "underline", "Kanvo draws text", "Arial", 20, 0, 1, 0
Measure "strikeout", "Kanvo draws text", "Arial", 20, 0, 0, 1
Measure "default_size", "Kanvo draws text", "Arial", 0, 0, 0, 0
k.kanvFontWeight = 700
Measure "bold", "Kanvo draws text", "Arial", 20, 0, 0, 0
k.kanvFontWeight = 0

' What holds on every platform.
Say "empty text: " & k.kanvTextWidth("", "Arial", 20, 0, 0, 0, 0)
Say "cell of size -10: " & k.kanvTextHeight("x", "Arial", -10, 0, 0, 0, 0)
Measure "cell_height", "x", "Courier New", -31, 0, 0, 0
Say "widths add up: " & (k.kanvTextWidth("Kan", "Arial", 20, 0, 0, 0, 0) + k.kanvTextWidth("vo", "Arial", 20, 0, 0, 0, 0) = _
                         k.kanvTextWidth("Kanvo", "Arial", 20, 0, 0, 0, 0))
Say "height independent of the text: " & (k.kanvTextHeight("i", "Arial", 20, 0, 0, 0, 0) = k.kanvTextHeight("WWW", "Arial", 20, 0, 0, 0, 0))
' Whether the face put in for Courier New has a fixed pitch is the platform's.
Say "~ fixed-pitch Courier_New " & (k.kanvTextWidth("iiii", "Courier New", 20, 0, 0, 0, 0) = k.kanvTextWidth("WWWW", "Courier New", 20, 0, 0, 0, 0))
Say "wider when larger: " & (k.kanvTextWidth("Kanvo", "Arial", 30, 0, 0, 0, 0) > k.kanvTextWidth("Kanvo", "Arial", 15, 0, 0, 0, 0))
t = "caf" & Chr(233) & " " & Chr(128) & " " & Chr(131)
f = "Arial"
w = k.kanvTextWidth(t, f, 12, 0, 0, 0, 0)
Say "written back: " & Asc(Mid(t, 4, 1)) & " " & Asc(Mid(t, 6, 1)) & " " & Asc(Mid(t, 8, 1)) & " " & f
Say "same width as written back: " & (w = k.kanvTextWidth(t, f, 12, 0, 0, 0, 0))

' Drawn: opaque (the default, white cells), transparent, another cell
' colour, bold, on a loaded picture, partly outside.
k.kanvNewImage 240, 160, RGB(230, 240, 250)
k.kanvDrawRect 150, 100, 230, 150, RGB(0, 0, 0), RGB(255, 220, 0), 0
Draw "text-drawn", "Opaque", "Arial", 20, 4, 4, RGB(0, 0, 0)
k.kanvSetTextMode 1
Draw "text-drawn", "Transparent", "Times New Roman", 24, 4, 32, RGB(200, 0, 0)
k.kanvSetTextMode 0
k.kanvTextBackColor = RGB(0, 60, 0)
Draw "text-drawn", "Green cell", "Courier New", 16, 4, 66, RGB(255, 255, 0)
k.kanvTextBackColor = RGB(255, 255, 255)
k.kanvFontWeight = 700
Draw "text-drawn", "Bold", "Arial", 22, 4, 96, RGB(0, 0, 160)
k.kanvFontWeight = 0
k.kanvSetTextMode 1
Draw "text-drawn", "Over", "Verdana", 18, 160, 110, RGB(0, 0, 0)
Draw "text-drawn", "Cut off", "Arial", 30, 190, 140, RGB(120, 0, 120)
k.kanvSaveImage Site("out/text-drawn.png")
k.kanvSaveImage Site("out/text-drawn.gif")
k.kanvSaveImage Site("out/text-drawn.jpg")

k.kanvLoadImage Site("img/logo.gif")
k.kanvSetTextMode 1
Draw "text-logo", "Kanvo", "Arial", 24, 80, 46, RGB(255, 255, 255)
k.kanvSaveImage Site("out/text-logo.png")
k.kanvClearBuffer
Say "done"
