' A GIF made from a drawing: flat shapes on a white 64x48 canvas, saved as
' GIF. Every pixel is known, so the GIF decodes to exactly these shapes:
'   a red box (4,4)-(28,20), a green box framed in blue (32,8)-(60,40), a
'   black frame (6,24)-(26,42) flood-filled yellow inside, and a black line
'   along row 46 from x = 0 to 63.
' Run: kanvo run drawing.vbs (the GIF goes to out/ beside it)
outDir = Server.MapPath("out")

Set k = CreateObject("Kanvo.ctlKanvo")
k.kanvLoadImage Server.MapPath("img/canvas.gif")
k.kanvDrawRect 4, 4, 28, 20, RGB(255, 0, 0), RGB(255, 0, 0), 0
k.kanvDrawRect 32, 8, 60, 40, RGB(0, 0, 255), RGB(0, 255, 0), 0
k.kanvDrawRect 6, 24, 26, 42, RGB(0, 0, 0), 0, 1
k.kanvFloodFill 10, 30, RGB(255, 255, 0), RGB(255, 255, 255)
k.kanvDrawLine 0, 46, 64, 46, 1, RGB(0, 0, 0)
k.kanvSaveImage outDir & "/drawing.gif"
k.kanvClearBuffer
Response.Write "wrote " & outDir & "/drawing.gif" & vbLf
