' What the members return and what they raise, as the script sees it:
' ReturnPath, scratchPath, kanvVersion, the properties, the errors of bad
' arguments, of a missing or unreadable picture, of values out of range.
Dim k, path, value, s, f
Set k = CreateObject("Kanvo.ctlKanvo")
' The name of the object's type is the script engine's to give: ours drops
' the default interface's underscore, Wine's keeps it.
Say "~ TypeName " & TypeName(k)
Say "kanvVersion " & k.kanvVersion & " " & TypeName(k.kanvVersion)
Say "scratchPath " & k.scratchPath
k.scratchPath = "D:\any\text"
Say "scratchPath " & k.scratchPath
For Each path In Array("/srv/www/img/out.gif", "C:\web\img\out.gif", "/out.gif", "/srv/www/", "out.gif", "", "a\b/c", "\\server\share\x.jpg")
    value = k.ReturnPath(path)
    Say "ReturnPath [" & path & "] = [" & value & "] " & TypeName(value)
Next

On Error Resume Next
value = k.ReturnPath(String(32766, "a") & "\x")
Say "ReturnPath separator at 32767: " & Outcome()
value = k.ReturnPath(String(32765, "a") & "\x")
Say "ReturnPath separator at 32766: " & Outcome() & " " & Len(value)

' Before a picture: measuring gives 0, drawing does nothing, sizes are 0.
Say "empty: width " & k.kanvWidth & " height " & k.kanvHeight & " text " & _
    k.kanvTextWidth("abc", "Arial", 12, 0, 0, 0, 0) & " " & k.kanvTextHeight("abc", "Arial", 12, 0, 0, 0, 0)
k.kanvDrawLine 0, 0, 10, 10, 1, 0
Say "draw before a picture: " & Outcome()

k.kanvLoadImage Site("img/nowhere.gif")
Say "load missing: " & Outcome()
k.kanvLoadImage Site("pages-readme.txt")
Say "load not a picture: " & Outcome()
k.kanvLoadImage Site("img")
Say "load a folder: " & Outcome()
k.kanvLoadImage Site("img/logo.gif")
Say "load: " & Outcome() & " " & k.kanvWidth & "x" & k.kanvHeight

' Properties: their defaults, values in and out of range.
Say "kanvFontWeight " & k.kanvFontWeight & " kanvTextBackColor " & k.kanvTextBackColor & " kanvJpegQuality " & k.kanvJpegQuality
For Each value In Array(-1, 0, 400, 700, 1000, 1001)
    k.kanvFontWeight = value
    Say "kanvFontWeight = " & value & ": " & Outcome() & " " & k.kanvFontWeight
Next
For Each value In Array(0, 1, 100, 101, "80")
    k.kanvJpegQuality = value
    Say "kanvJpegQuality = " & value & ": " & Outcome() & " " & k.kanvJpegQuality
Next
k.kanvJpegQuality = 75
k.kanvTextBackColor = RGB(1, 2, 3)
Say "kanvTextBackColor " & Outcome() & " " & k.kanvTextBackColor
k.kanvWidth = 5
Say "kanvWidth put: " & Outcome()
k.kanvNewImage 0, 10, 0
Say "kanvNewImage 0x10: " & Outcome() & " " & k.kanvWidth & "x" & k.kanvHeight
k.kanvNewImage 10, -1, 0
Say "kanvNewImage 10x-1: " & Outcome()
k.kanvNewImage 20, 10, RGB(9, 8, 7)
Say "kanvNewImage 20x10: " & Outcome() & " " & k.kanvWidth & "x" & k.kanvHeight

' Arguments as scripts pass them: numbers in text, halves to even, too large,
' not numbers at all, too many or too few, a member that is not there.
k.kanvDrawLine "1", 2.5, 3.5, "4", True, 255
Say "line with text and halves: " & Outcome()
k.kanvDrawLine 40000, 0, 1, 1, 1, 0
Say "line with 40000: " & Outcome()
k.kanvDrawLine "x", 0, 1, 1, 1, 0
Say "line with ""x"": " & Outcome()
k.kanvDrawLine 0, 0, 1, 1, 1
Say "line with five arguments: " & Outcome()
k.kanvDrawLine 0, 0, 1, 1, 1, 0, 0
Say "line with seven arguments: " & Outcome()
k.kanvNoSuchMember 1
Say "missing member: " & Outcome()
value = k.kanvTextWidth("abc", "Arial", -32768, 0, 0, 0, 0)
Say "text size -32768: " & Outcome()

' Write-back: the text and the face name through Windows-1252 and back
' (Wine's script engine has no ChrW or AscW, so only characters of that code
' page are tried here).
s = "a" & Chr(128) & "b" & Chr(233)
f = "Arial"
value = k.kanvTextWidth(s, f, 12, 0, 0, 0, 0)
Say "written back: " & Len(s) & " " & Asc(Mid(s, 2, 1)) & " " & Asc(Mid(s, 4, 1)) & " " & (s = "a" & Chr(128) & "b" & Chr(233)) & " " & f
s = Site("out/writeback.gif")
k.kanvSaveImage s
Say "kanvSaveImage writes back: " & (s = Site("out/writeback.gif")) & " " & Outcome()
k.kanvSaveImage Site("out/members.gif")
Say "scratchPath after a save: " & Relative(k.scratchPath)
k.kanvClearBuffer
k.kanvClearBuffer
Say "cleared twice: " & Outcome() & " " & k.kanvWidth
On Error GoTo 0
Set k = Nothing
Say "done"
