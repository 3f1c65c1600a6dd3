' What every comparison page starts with (scripts/test-windows.sh puts it in
' front of each page): the few things a page needs from its host, for both
' hosts that run the pages. Windows' cscript has WScript and no page objects;
' kanvo run has the page objects (Server, Response) and no WScript. Results
' go out one line each; a line starting with "~" holds a figure of the
' platform's own (a text measure, a text cell) that is checked for being
' plausible, not compared.
Dim onWindows, pendingText
onWindows = IsObject(WScript)
pendingText = ""

Sub Say(text)
    If onWindows Then
        WScript.Echo text
    Else
        Response.Write text & vbLf
    End If
End Sub

' A file of the page's folder, by a name with "/" between folders.
Function Site(name)
    If onWindows Then
        Site = Left(WScript.ScriptFullName, InStrRev(WScript.ScriptFullName, "\")) & Replace(name, "/", "\")
    Else
        Site = Server.MapPath(name)
    End If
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
