' What every comparison page starts with (scripts/test-windows.sh puts it in
' front of each page): the few things a page needs from its host, for both
' hosts that run the pages, Windows' cscript and kanvo run, each of which
' gives a script file the WScript object. Results go out one line each; a
' line starting with "~" holds a figure of the platform's own (a text
' measure, a text cell) that is checked for being plausible, not compared.
Dim pendingText, folderMark
pendingText = ""

Sub Say(text)
    WScript.Echo text
End Sub

' A file of the page's folder, by a name with "/" between folders; the
' system's own separator is the one its script path uses.
Function Site(name)
    Dim full, cut
    full = WScript.ScriptFullName
    cut = InStrRev(full, "\")
    folderMark = "\"
    If cut = 0 Then
        cut = InStrRev(full, "/")
        folderMark = "/"
    End If
    Site = Left(full, cut) & Replace(name, "/", folderMark)
End Function

' A path the component gave back, as the same text on both hosts: the page's
' folder becomes "<site>/" and every "\" a "/".
Function Relative(path)
    Dim root
    root = Site("")
    If Left(path, Len(root)) = root Then
        path = Mid(path, Len(root) + 1)
        If Left(path, 1) = "/" Or Left(path, 1) = "\" Then path = Mid(path, 2)
        path = "<site>/" & path
    End If
    Relative = Replace(path, "\", "/")
End Function

' A member's failure as "error NUMBER", or "ok": the number the script sees.
Function Outcome()
    If Err.Number = 0 Then
        Outcome = "ok"
    Else
        Outcome = "error " & Err.Number
    End If
    Err.Clear
End Function

' Text written as a page writes it, in pieces, out line by line (Wine's
' cscript has no WScript.StdOut to write a piece without its line break).
Sub PageWrite(text)
    Dim lines, i
    If pendingText & text = "" Then Exit Sub
    lines = Split(pendingText & Replace(text, vbCrLf, vbLf), vbLf)
    For i = 0 To UBound(lines) - 1
        Say lines(i)
    Next
    pendingText = lines(UBound(lines))
End Sub

Sub PageEnd()
    If pendingText <> "" Then Say pendingText
    pendingText = ""
End Sub

Say "start"
