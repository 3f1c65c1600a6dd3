' Kanvo.dll as the system's script host sees it, after regsvr32
' (arguments: "registered", the platform, win64 or win32, a folder for a
' picture, and a text with a character outside the code page, such as
' "Kanvo \u263A": the dialect here has no ChrW to make one) or after regsvr32 /u ("unregistered"): the registry's keys, creation by the
' programmatic name, members called through the dispatcher, an [in, out]
' text parameter written back into the script's variable, a member's
' error with its number and source, and a JPEG save through the converter.
' Prints one line per failed check and a last line of the count; exits 1
' on a failure.
Option Explicit

Const Clsid = "{E4646FBF-BC39-11D1-A1D7-020000000000}"
Const Libid = "{E4646FC0-BC39-11D1-A1D7-020000000000}"
Const Iid = "{E4646FBE-BC39-11D1-A1D7-020000000000}"
Const Iid2 = "{02D37CBF-E320-4C2C-B192-BC9438360CB9}"

Dim failures, checks
failures = 0
checks = 0

Sub Check(what, condition)
    checks = checks + 1
    If Not condition Then
        WScript.Echo "failed: " & what
        failures = failures + 1
    End If
End Sub

' The value of a registry key or value, or Empty when there is none.
Function RegistryValue(name)
    Dim shell
    Set shell = CreateObject("WScript.Shell")
    On Error Resume Next
    RegistryValue = shell.RegRead(name)
    If Err.Number <> 0 Then RegistryValue = Empty
    On Error GoTo 0
End Function

Dim state, platform, folder, k, fso, text, font, width, picture
state = WScript.Arguments(0)
platform = WScript.Arguments(1)
folder = WScript.Arguments(2)
Set fso = CreateObject("Scripting.FileSystemObject")

If state = "registered" Then
    Check "InprocServer32 names Kanvo.dll", _
        LCase(fso.GetFileName(RegistryValue("HKCR\CLSID\" & Clsid & "\InprocServer32\"))) = "kanvo.dll"
    Check "ThreadingModel Apartment", RegistryValue("HKCR\CLSID\" & Clsid & "\InprocServer32\ThreadingModel") = "Apartment"
    Check "the class's ProgID", RegistryValue("HKCR\CLSID\" & Clsid & "\ProgID\") = "Kanvo.ctlKanvo"
    Check "the version-independent ProgID", _
        RegistryValue("HKCR\CLSID\" & Clsid & "\VersionIndependentProgID\") = "Kanvo.ctlKanvo"
    Check "the class's type library", RegistryValue("HKCR\CLSID\" & Clsid & "\TypeLib\") = Libid
    Check "the ProgID names the class", RegistryValue("HKCR\Kanvo.ctlKanvo\CLSID\") = Clsid
    Check "the type library registered", RegistryValue("HKCR\TypeLib\" & Libid & "\1.0\") = "Kanvo"
    Check "the type library's file", _
        LCase(fso.GetFileName(RegistryValue("HKCR\TypeLib\" & Libid & "\1.0\0\" & platform & "\"))) = "kanvo.dll"
    Check "_ctlKanvo registered", RegistryValue("HKCR\Interface\" & Iid & "\") = "_ctlKanvo"
    Check "_ctlKanvo2 registered", RegistryValue("HKCR\Interface\" & Iid2 & "\") = "_ctlKanvo2"

    Set k = CreateObject("Kanvo.ctlKanvo")
    ' The interface's name in the type library; Wine's host keeps its leading
    ' underscore, which the Linux host drops.
    Check "TypeName from the type library", Replace(TypeName(k), "_", "") = "ctlKanvo2"
    Check "kanvVersion 110", k.kanvVersion = 110
    Check "scratchPath at first", k.scratchPath = "C:\"
    k.scratchPath = "D:\pages\"
    Check "scratchPath put and get", k.scratchPath = "D:\pages\"
    Check "ReturnPath gives the folder", k.ReturnPath("C:\web\img\logo2.jpg") = "C:\web\img\"
    k.kanvNewImage 60, 40, &HFFFFFF
    Check "kanvWidth", k.kanvWidth = 60
    Check "kanvHeight", k.kanvHeight = 40
    k.kanvJpegQuality = 90
    Check "kanvJpegQuality put and get", k.kanvJpegQuality = 90

    ' [in, out] text from script variables, which the host passes as
    ' references to variants: the system's DispInvoke refuses them for a
    ' BSTR* parameter with a type mismatch; the dispatcher takes them.
    text = WScript.Arguments(3)
    font = "Arial"
    width = k.kanvTextWidth(text, font, 12, 0, 0, 0, 0)
    Check "kanvTextWidth measures text from a variable", width > 0
    Check "outStr written back through the code page", text = Left(WScript.Arguments(3), Len(text) - 1) & "?"
    Check "outStr changed and still text", text <> WScript.Arguments(3) And VarType(text) = vbString
    Check "outFont as it was", font = "Arial"
    Check "kanvTextHeight", k.kanvTextHeight(text, font, 12, 0, 0, 0, 0) > 0

    k.kanvDrawLine 5, 5, 50, 30, 2, &HFF
    picture = folder & "\server_check.jpg"
    If fso.FileExists(picture) Then fso.DeleteFile picture
    k.kanvSaveImage picture
    Check "kanvSaveImage wrote a JPEG", fso.FileExists(picture)
    If fso.FileExists(picture) Then fso.DeleteFile picture

    On Error Resume Next
    k.kanvLoadImage folder & "\no such picture.gif"
    Check "a missing picture is error 53", Err.Number = 53
    Check "the error's source", Err.Source = "Kanvo"
    Err.Clear
    k.kanvNoSuchMember
    Check "an unknown member is error 438", Err.Number = 438
    On Error GoTo 0
    k.kanvClearBuffer
    Set k = Nothing
Else
    Check "no class key", IsEmpty(RegistryValue("HKCR\CLSID\" & Clsid & "\"))
    Check "no ProgID key", IsEmpty(RegistryValue("HKCR\Kanvo.ctlKanvo\"))
    Check "no type library", IsEmpty(RegistryValue("HKCR\TypeLib\" & Libid & "\1.0\"))
    Check "no interface key", IsEmpty(RegistryValue("HKCR\Interface\" & Iid & "\"))
    On Error Resume Next
    Set k = CreateObject("Kanvo.ctlKanvo")
    Check "CreateObject fails with 429", Err.Number = 429
    On Error GoTo 0
End If

WScript.Echo checks - failures & " of " & checks & " checks passed (" & state & ")"
If failures > 0 Then WScript.Quit 1
