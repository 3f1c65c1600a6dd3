<%@ Language=VBScript %>
<!-- #include file="inc/bar_chart.inc" -->
<%
' A bar chart of the values in the query (?values=3,7,2,9), drawn by the
' BarChart class of the included file and published as GIF, with a table
' of each value and its share of the total.
Dim chart, query, value

query = Request.QueryString("values")
If query = "" Then query = "3,7,2,9"

Set chart = New BarChart
chart.Load Split(query, ",")
chart.Draw Server.MapPath("img/pie_bg.png"), Server.MapPath("out/bars.gif")

' A value's share of the total, as a whole percentage.
Function Share(value)
    If chart.Total = 0 Then Share = "-" Else Share = FormatPercent(value / chart.Total, 0)
End Function
%><img src="out/bars.gif" alt="<%= Join(chart.Values, ", ") %>">
<table>
<% For Each value In chart.Values %><tr><td><%= FormatNumber(value, 1) %></td><td><%= Share(value) %></td></tr>
<% Next %></table>
