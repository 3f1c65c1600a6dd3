<%@ Language=VBScript %>
<%
'' The road of one request: draw a red line on the logo and publish the
' picture as JPEG in out/ beside this page, where the page's <img> finds it.
Option Explicit
Dim kanvo, logo, published


Set kanvo = Server.CreateObject("Kanvo.ctlKanvo")
logo = Server.MapPath("img/logo.gif")
kanvo.kanvLoadImage logo
kanvo.kanvDrawLine 10, 10, 100, 60, 2, 255
published = Server.MapPath("out/logo2.jpg")
kanvo.kanvSaveImage published
kanvo.kanvClearBuffer
%><html>
<body>
<p>Kanvo <%= kanvo.kanvVersion %> drew on img/logo.gif</p>
<img src="out/logo2.jpg" alt="logo with a red line">
</body>
</html>
<% Set kanvo = Nothing %>
