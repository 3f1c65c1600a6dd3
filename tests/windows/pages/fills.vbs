' Flood fills: 4-way regions (a diagonal gap holds), a seed of another
' colour or outside the picture (nothing changes), the fill colour the same
' as the one replaced, a region reaching the edges, regions of a loaded GIF
' and BMP, colours that differ from the region's in one bit only.
Dim k
Set k = CreateObject("Kanvo.ctlKanvo")

Sub Publish(name)
    k.kanvSaveImage Site("out/" & name & ".gif")
    k.kanvSaveImage Site("out/" & name & ".png")
    Say name & ": " & k.kanvWidth & "x" & k.kanvHeight
End Sub

k.kanvNewImage 100, 80, RGB(255, 255, 255)
k.kanvDrawRect 4, 4, 40, 40, RGB(0, 0, 0), RGB(255, 255, 255), 1
k.kanvDrawLine 4, 22, 40, 22, 1, RGB(0, 0, 0)
k.kanvFloodFill 10, 10, RGB(255, 0, 0), RGB(255, 255, 255)
k.kanvFloodFill 10, 30, RGB(0, 0, 255), RGB(0, 0, 0)
k.kanvFloodFill 4, 4, RGB(0, 160, 0), RGB(0, 0, 0)
' A diagonal wall: one pixel thick, so only 4-way filling keeps to its side.
k.kanvDrawLine 50, 4, 90, 44, 1, RGB(0, 0, 0)
k.kanvFloodFill 80, 10, RGB(255, 200, 0), RGB(255, 255, 255)
k.kanvFloodFill 200, 10, RGB(255, 0, 255), RGB(255, 255, 255)
k.kanvFloodFill -1, 10, RGB(255, 0, 255), RGB(255, 255, 255)
k.kanvFloodFill 60, 70, RGB(255, 255, 255), RGB(255, 255, 255)
k.kanvDrawRect 50, 50, 70, 70, RGB(254, 255, 255), RGB(254, 255, 255), 0
k.kanvFloodFill 60, 60, RGB(0, 0, 0), RGB(255, 255, 255)
k.kanvFloodFill 52, 52, RGB(0, 200, 200), RGB(254, 255, 255)
Publish "fills"

k.kanvLoadImage Site("img/logo.gif")
k.kanvFloodFill 0, 0, RGB(255, 255, 255), RGB(&H89, &H4E, &H1D)
k.kanvFloodFill 40, 40, RGB(200, 0, 0), RGB(&H4E, &HC1, &HF2)
Publish "fills-logo"

k.kanvLoadImage Site("samples/sample.bmp")
k.kanvDrawEllipse 20, 20, 100, 100, RGB(0, 0, 0), RGB(255, 255, 255), 0
k.kanvFloodFill 60, 60, RGB(0, 0, 255), RGB(255, 255, 255)
k.kanvSaveImage Site("out/fills-sample.jpg")
Publish "fills-sample"
k.kanvClearBuffer
Say "done"
