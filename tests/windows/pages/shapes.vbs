' Every kind of shape, each family on a picture of its own (saved as GIF and
' PNG, compared pixel for pixel), then all of them on the repository's sample
' picture, saved as JPEG (compared byte for byte) and GIF.
Dim k, i, x, y, w, n
Set k = CreateObject("Kanvo.ctlKanvo")

Sub Publish(name)
    k.kanvSaveImage Site("out/" & name & ".gif")
    k.kanvSaveImage Site("out/" & name & ".png")
    Say name & ": " & k.kanvWidth & "x" & k.kanvHeight & ", scratchPath " & Relative(k.scratchPath)
End Sub

' Lines: widths -3 to 7 across, down and on both diagonals; end points on,
' off and across the picture's edges; a line from a point to itself.
Sub DrawLines()
    k.kanvNewImage 160, 120, RGB(255, 255, 255)
    For w = -3 To 7
        x = 8 + (w + 3) * 13
        k.kanvDrawLine x, 4, x + 9, 4, w, RGB(200, 0, 0)
        k.kanvDrawLine x, 10, x, 30, w, RGB(0, 120, 0)
        k.kanvDrawLine x, 36, x + 10, 50, w, RGB(0, 0, 200)
        k.kanvDrawLine x + 10, 56, x, 70, w, RGB(120, 0, 120)
        k.kanvDrawLine x + 3, 80, x + 3, 80, w, RGB(0, 0, 0)
        k.kanvDrawLine x, 90, x + 11, 93, w, RGB(0, 150, 150)
    Next
    k.kanvDrawLine -20, 100, 180, 118, 3, RGB(90, 60, 0)
    k.kanvDrawLine 150, -10, 170, 40, 4, RGB(0, 90, 60)
    k.kanvDrawLine 0, 119, 159, 119, 1, RGB(0, 0, 0)
    k.kanvDrawLine 159, 0, 159, 119, 1, RGB(0, 0, 0)
    Publish "lines"
End Sub

' Rectangles: filled and hollow, corners in either order, one pixel wide or
' high, one pixel, empty, partly outside, wholly outside.
Sub DrawRects()
    k.kanvNewImage 120, 90, RGB(240, 240, 240)
    k.kanvDrawRect 4, 4, 24, 20, RGB(255, 0, 0), RGB(0, 0, 255), 0
    k.kanvDrawRect 50, 20, 30, 4, RGB(0, 128, 0), RGB(255, 255, 0), 0
    k.kanvDrawRect 56, 4, 76, 20, RGB(0, 0, 0), RGB(255, 0, 0), -1
    k.kanvDrawRect 82, 4, 92, 20, RGB(0, 0, 0), RGB(255, 0, 0), 1
    k.kanvDrawRect 4, 30, 5, 50, RGB(200, 0, 200), RGB(0, 200, 0), 0
    k.kanvDrawRect 10, 30, 40, 31, RGB(200, 0, 200), RGB(0, 200, 0), 0
    k.kanvDrawRect 10, 36, 11, 37, RGB(0, 0, 0), RGB(0, 0, 0), 0
    k.kanvDrawRect 14, 36, 14, 50, RGB(0, 0, 0), RGB(0, 0, 0), 0
    k.kanvDrawRect 20, 36, 22, 38, RGB(0, 0, 255), RGB(255, 0, 0), 0
    k.kanvDrawRect 26, 36, 29, 39, RGB(0, 0, 255), RGB(255, 0, 0), 0
    k.kanvDrawRect -10, 60, 20, 100, RGB(0, 0, 0), RGB(255, 160, 0), 0
    k.kanvDrawRect 100, -5, 130, 40, RGB(0, 0, 0), RGB(0, 160, 255), 0
    k.kanvDrawRect 200, 200, 210, 210, RGB(0, 0, 0), RGB(0, 0, 0), 0
    For i = 0 To 5
        k.kanvDrawRect 40 + i * 12, 50, 40 + i * 12 + i + 2, 50 + i * 5 + 2, RGB(0, 0, 0), RGB(0, 200, 100), i Mod 2
    Next
    Publish "rects"
End Sub

' Rounded rectangles: square corners, small and odd corners, corners as
' large as the box and larger, flat ones, hollow.
Sub DrawRoundRects()
    k.kanvNewImage 160, 100, RGB(255, 255, 255)
    k.kanvDrawRRect 4, 4, 36, 28, 0, 0, RGB(0, 0, 0), RGB(255, 200, 200), 0
    k.kanvDrawRRect 40, 4, 72, 28, 6, 6, RGB(0, 0, 0), RGB(200, 255, 200), 0
    k.kanvDrawRRect 76, 4, 108, 28, 7, 3, RGB(0, 0, 0), RGB(200, 200, 255), 0
    k.kanvDrawRRect 112, 4, 156, 28, 16, 16, RGB(0, 0, 0), RGB(255, 255, 200), -1
    k.kanvDrawRRect 4, 34, 36, 58, 32, 24, RGB(0, 0, 160), RGB(255, 200, 0), 0
    k.kanvDrawRRect 40, 34, 72, 58, 100, 100, RGB(0, 0, 160), RGB(255, 200, 0), 0
    k.kanvDrawRRect 76, 34, 108, 58, 1, 1, RGB(0, 0, 160), RGB(255, 200, 0), 0
    k.kanvDrawRRect 112, 58, 156, 34, 20, 5, RGB(0, 0, 160), RGB(255, 200, 0), 0
    k.kanvDrawRRect 4, 64, 60, 67, 8, 8, RGB(128, 0, 0), RGB(0, 128, 128), 0
    k.kanvDrawRRect 64, 64, 68, 96, 8, 8, RGB(128, 0, 0), RGB(0, 128, 128), 0
    k.kanvDrawRRect 72, 64, 74, 66, 3, 3, RGB(128, 0, 0), RGB(0, 128, 128), 0
    k.kanvDrawRRect 140, 70, 190, 120, 22, 14, RGB(0, 0, 0), RGB(90, 90, 255), 0
    Publish "rrects"
End Sub

' Ellipses: every size from 1 to 13 in both directions (where rounding
' shows), large ones, hollow, partly outside.
Sub DrawEllipses()
    k.kanvNewImage 180, 120, RGB(255, 255, 255)
    For n = 1 To 13
        x = 2 + (n - 1) * (n + 2) \ 2
        k.kanvDrawEllipse x, 2, x + n, 2 + n, RGB(0, 0, 0), RGB(255, 0, 0), 0
        k.kanvDrawEllipse x, 20, x + n, 20 + (14 - n), RGB(0, 0, 255), RGB(255, 255, 0), 0
    Next
    k.kanvDrawEllipse 4, 40, 64, 80, RGB(0, 100, 0), RGB(150, 255, 150), 0
    k.kanvDrawEllipse 70, 40, 101, 71, RGB(0, 0, 0), RGB(0, 0, 0), -1
    k.kanvDrawEllipse 140, 40, 106, 60, RGB(100, 0, 100), RGB(255, 150, 255), 0
    k.kanvDrawEllipse 150, 80, 210, 140, RGB(0, 0, 0), RGB(0, 200, 200), 0
    k.kanvDrawEllipse -20, 90, 40, 130, RGB(0, 0, 0), RGB(200, 200, 0), 1
    k.kanvDrawEllipse 60, 90, 61, 110, RGB(0, 0, 0), RGB(200, 200, 0), 0
    k.kanvDrawEllipse 70, 90, 72, 92, RGB(0, 0, 0), RGB(200, 200, 0), 0
    Publish "ellipses"
End Sub

' Pies and arcs: the slice between two rays, counter-clockwise, in every
' quadrant and across them, the same ray twice (the whole ellipse), rays
' through the box's corners, a ray from the centre itself, hollow.
Dim rays
rays = Array(40, 0, 0, -40, _
             0, -40, 40, 0, _
             -40, 0, 0, 40, _
             40, 10, 40, -10, _
             40, -10, 40, 10, _
             10, 10, 10, 10, _
             -30, -30, 30, 30, _
             0, 0, 40, 0, _
             30, -5, -30, -5, _
             -40, 40, 40, 40)
Sub DrawSlices(name, isPie)
    Dim cx, cy
    k.kanvNewImage 200, 100, RGB(255, 255, 255)
    For i = 0 To 9
        x = 4 + (i Mod 5) * 39
        y = 4 + (i \ 5) * 48
        cx = x + 17
        cy = y + 20
        If isPie Then
            k.kanvDrawPie x, y, x + 35, y + 41, cx + rays(i * 4), cy + rays(i * 4 + 1), cx + rays(i * 4 + 2), cy + rays(i * 4 + 3), RGB(0, 0, 0), RGB(255, 120, 0), i Mod 3 = 2
        Else
            k.kanvDrawArc x, y, x + 35, y + 41, cx + rays(i * 4), cy + rays(i * 4 + 1), cx + rays(i * 4 + 2), cy + rays(i * 4 + 3), RGB(0, 0, 200), RGB(255, 120, 0), 0
        End If
    Next
    Publish name
End Sub

Sub DrawOnSample()
    k.kanvLoadImage Site("samples/sample.bmp")
    k.kanvDrawLine 10, 10, 150, 100, 2, RGB(255, 0, 0)
    k.kanvDrawLine 10, 100, 150, 10, 5, RGB(0, 0, 255)
    k.kanvDrawRect 20, 20, 60, 50, RGB(0, 0, 0), RGB(255, 255, 0), 0
    k.kanvDrawRRect 70, 20, 120, 60, 12, 12, RGB(0, 0, 0), RGB(0, 255, 255), 0
    k.kanvDrawEllipse 30, 60, 90, 110, RGB(0, 0, 0), RGB(255, 0, 255), 0
    k.kanvDrawPie 100, 60, 150, 110, 150, 85, 125, 60, RGB(0, 0, 0), RGB(0, 200, 0), 0
    k.kanvDrawArc 100, 60, 150, 110, 125, 60, 150, 85, RGB(255, 255, 255), 0, 0
    k.kanvFloodFill 40, 35, RGB(0, 128, 0), RGB(255, 255, 0)
    k.kanvSaveImage Site("out/sample-shapes.jpg")
    k.kanvSaveImage Site("out/sample-shapes.gif")
    k.kanvSaveImage Site("out/sample-shapes.png")
    Say "sample-shapes: " & k.kanvWidth & "x" & k.kanvHeight & ", scratchPath " & Relative(k.scratchPath)
End Sub

DrawLines
DrawRects
DrawRoundRects
DrawEllipses
DrawSlices "pies", True
DrawSlices "arcs", False
DrawOnSample
k.kanvClearBuffer
Say "done"
