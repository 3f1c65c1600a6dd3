' Each picture of the repository loaded (BMP, GIF, PNG, JPEG), its size
' read back, and saved in every kind the component writes: JPEG at the
' default quality and at others, GIF, PNG, under names of each kind.
Dim k, pictures, picture, name, quality
Set k = CreateObject("Kanvo.ctlKanvo")
pictures = Array("samples/sample.bmp", "img/logo.gif", "img/canvas.gif", "img/counter_bg.gif", _
                 "img/button_bg.png", "img/pie_bg.png", "img/photo.jpg")
For Each picture In pictures
    k.kanvLoadImage Site(picture)
    name = Mid(picture, InStrRev(picture, "/") + 1)
    name = Left(name, InStrRev(name, ".") - 1)
    k.kanvSaveImage Site("out/picture-" & name & ".jpg")
    k.kanvSaveImage Site("out/picture-" & name & ".gif")
    k.kanvSaveImage Site("out/picture-" & name & ".png")
    Say picture & ": " & k.kanvWidth & "x" & k.kanvHeight
Next

' JPEG quality: the property and the files at each quality.
k.kanvLoadImage Site("img/photo.jpg")
For Each quality In Array(1, 50, 75, 90, 100)
    k.kanvJpegQuality = quality
    k.kanvSaveImage Site("out/quality-" & quality & ".jpg")
    Say "quality " & k.kanvJpegQuality
Next
k.kanvJpegQuality = 75

' The kind of file follows the name's end, in any case, with or without a dot.
For Each name In Array("upper.JPG", "jpeg.JPEG", "nodotjpg", "other.jpe", "other.bmp", "other.pngx", "upper.PNG")
    k.kanvSaveImage Site("out/kind-" & name)
    Say "saved kind-" & name
Next

' kanvCopyBMP whitens the top left 100x100 and detaches: drawing does
' nothing any more, saving still saves.
k.kanvLoadImage Site("img/photo.jpg")
k.kanvCopyBMP "in", "out"
k.kanvDrawRect 0, 0, 300, 200, RGB(255, 0, 0), RGB(255, 0, 0), 0
Say "detached width " & k.kanvTextWidth("abc", "Arial", 12, 0, 0, 0, 0)
k.kanvSaveImage Site("out/copybmp.jpg")
k.kanvSaveImage Site("out/copybmp.png")

' A new picture of each size, colour, and the saves of a cleared object (the
' files are not written).
k.kanvNewImage 1, 1, RGB(1, 2, 3)
k.kanvSaveImage Site("out/new-1x1.png")
k.kanvNewImage 333, 7, RGB(250, 128, 6)
k.kanvSaveImage Site("out/new-333x7.gif")
k.kanvSaveImage Site("out/new-333x7.jpg")
Say "new " & k.kanvWidth & "x" & k.kanvHeight
k.kanvClearBuffer
k.kanvSaveImage Site("out/cleared.gif")
Say "cleared " & k.kanvWidth & "x" & k.kanvHeight

' Saves that fail: no file is written, nothing is left beside the output, and
' each logs its error: a JPEG wider than the converter takes (refused after
' the temporary BMP is written), a folder that is not there, an output name
' that is a folder.
k.kanvNewImage 65501, 1, RGB(0, 0, 0)
k.kanvSaveImage Site("out/too-wide.jpg")
k.kanvNewImage 2, 2, RGB(0, 0, 0)
k.kanvSaveImage Site("out/nowhere/x.gif")
k.kanvSaveImage Site("out")
Say "failed saves returned"
Say "done"
