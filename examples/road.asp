<%@ Language=VBScript %>
<%
' The road of one request: draw a red line on the logo and publish the
' picture as JPEG. The output folder comes from ?out=..., else out/ beside
' this page.
Option Explicit
Dim kanvo, logo, published, outDir

outDir = Request.QueryString("out")
If outDir = "" Then outDir = Server.MapPath("out")

Set kanvo = Server.CreateObject("Kanvo.ctlKanvo")
logo = Server.MapPath("img/logo.gif")
kanvo.kanvLoadImage logo
kanvo.kanvDrawLine 10, 10, 100, 60, 2, 255
published = outDir & "/logo2.jpg"
kanvo.kanvSaveImage published
kanvo.kanvClearBuffer
%><html>
<body>
<p>Kanvo <%= kanvo.kanvVersion %> drew on <%= logo %></p>
<img src="<%= published %>" alt="logo with a red line">
</body>
</html>
<% Set kanvo = Nothing %>
